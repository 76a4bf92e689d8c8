// The two guided tours: "main" walks the navigation, "meeting" the live meeting room.
// A step points at an element by its `data-tour` value; a step without one is a centred card.

export type TourId = "main" | "meeting";
export type TourPlacement = "right" | "left" | "bottom" | "top";

export interface TourStep {
  id: string;
  /** The `data-tour` value of the element to spotlight; absent for a centred card. */
  target?: string;
  /** Absent: the side with the most room. */
  placement?: TourPlacement;
  title: string;
  body: string;
}

export const mainTourSteps: readonly TourStep[] = [
  {
    id: "welcome",
    title: "Welcome to Velmor",
    body: "Velmor records your meetings and turns them into a living picture of your business — the people, the decisions, and what’s next. In a team workspace your whole team shares that picture, so everyone stays in sync. A one-minute tour of where it all lives — skip anytime.",
  },
  {
    id: "record",
    target: "topbar-record",
    placement: "bottom",
    title: "Record any meeting",
    body: "Hit Record to capture a meeting with live transcription. You can attach PDFs first — mark each one “to fill” so Velmor pulls form data from the conversation, or “context” to just keep it in mind.",
  },
  {
    id: "dashboard",
    target: "nav-dashboard",
    placement: "right",
    title: "Your home base",
    body: "Your upcoming calls for the week, your open action items, and recent recordings — all on one screen, each ready to record in a tap.",
  },
  {
    id: "insights",
    target: "nav-insights",
    placement: "right",
    title: "See what Velmor noticed",
    body: "Velmor’s read on what’s happening across the business. Synthesized from your recent meetings — open commitments, dropped follow-ups, plus risks and opportunities across your accounts — so you stay current without re-reading every transcript.",
  },
  {
    id: "knowledge",
    target: "nav-knowledge",
    placement: "right",
    title: "Everything Velmor knows",
    body: "Everything Velmor learns about your business — your own context and confirmed facts, plus every person, company, and deal it picks up from your meetings, each with a confidence score. It builds itself as you record, so the picture stays current.",
  },
  {
    id: "tasks",
    target: "nav-tasks",
    placement: "right",
    title: "Action items, tracked",
    body: "Every next step Velmor pulls from your transcripts lands here. Accept the ones you’ll do, set due dates, and check them off.",
  },
  {
    id: "meetings",
    target: "nav-meetings",
    placement: "right",
    title: "Your recordings",
    body: "Browse every recording by date. Open any one for its summary, transcript, action items, and the documents it generated.",
  },
  {
    id: "relationships",
    target: "nav-relationships",
    placement: "right",
    title: "People & accounts in one place",
    body: "Two tabs, one page. People is a contact roster built automatically from your meetings — open anyone to see every conversation you’ve had with them. Accounts is per-customer context that builds up across meetings and documents. Either way you stay current on the people and companies you work with, and walk into the next call knowing where things stand.",
  },
  {
    id: "documents",
    target: "nav-documents",
    placement: "right",
    title: "Documents that fill themselves",
    body: "Upload contracts, forms, and templates. Velmor detects the fillable fields and can populate them straight from your meeting transcripts.",
  },
  {
    id: "calendar",
    target: "nav-calendar",
    placement: "right",
    title: "Browse by date",
    body: "Your meetings and recorded sessions laid out by month. Pick a day to jump into a transcript, summary, or action items.",
  },
  {
    id: "shared",
    target: "nav-shared",
    placement: "right",
    title: "Shared with you",
    body: "Meetings teammates share with you show up here — summary, transcript, and AI Q&A, depending on what they granted.",
  },
  {
    id: "ask",
    target: "topbar-ask",
    placement: "bottom",
    title: "Ask across everything",
    body: "Ask Velmor a question about your meeting history and it searches your recordings for the answer. Switch to “Do” mode to create tasks or schedule meetings — you review before anything runs.",
  },
  {
    id: "search",
    target: "topbar-search",
    placement: "bottom",
    title: "Search & jump",
    body: "Find any meeting, task, or person fast. Press ⌘K (Ctrl+K on Windows) anywhere to open the command palette.",
  },
  {
    id: "notifications",
    target: "topbar-notifications",
    placement: "bottom",
    title: "Stay in the loop",
    body: "Updates worth your attention — finished summaries, shares, and announcements — collect here.",
  },
  {
    id: "organization",
    target: "lens-toggle",
    placement: "right",
    title: "Bring your business together",
    body: "Your workspace is your business in one place. Create a team workspace and invite the people you work with: everyone shares its accounts, brain, and documents — the same people, companies, and deals — so the whole business stays continually up to date on what’s happening and who’s involved. Your meetings stay private to you by default; share the ones the team should see.",
  },
  {
    id: "settings",
    target: "nav-settings",
    placement: "right",
    title: "Connect your tools",
    body: "Connect Google, Outlook, HubSpot, and more so Velmor works where you already do. Your privacy choices and your account are managed here too.",
  },
  {
    id: "finish",
    title: "You’re all set",
    body: "Hit Record to capture your first meeting — and invite your team into your workspace whenever you’re ready. You can replay this tour anytime from the “?” in the sidebar or Settings → Profile.",
  },
];

export const meetingTourSteps: readonly TourStep[] = [
  {
    id: "mc-welcome",
    title: "You’re in a meeting",
    body: "This is the live room. Here’s what you’ve got while Velmor records — it’s quick.",
  },
  {
    id: "capture-status",
    target: "meeting-capture-status",
    placement: "bottom",
    title: "Velmor is listening",
    body: "This shows the recording status and a live audio meter, so you can confirm your mic and the call audio are coming through.",
  },
  {
    id: "notes",
    target: "meeting-notes",
    placement: "right",
    title: "Jot as you go",
    body: "Type anything you want to remember. Notes auto-save and get woven into the final summary alongside what was actually said.",
  },
  {
    id: "assistant",
    target: "meeting-assistant",
    placement: "left",
    title: "Your live co-pilot",
    body: "Grounded in the live transcript, Velmor surfaces what to ask next, decisions made, and action items — updating as the conversation goes.",
  },
  {
    id: "ask-live",
    target: "meeting-ask",
    placement: "left",
    title: "Ask during the call",
    body: "Type a question here and get an answer drawn from everything said so far — without interrupting the conversation.",
  },
  {
    id: "docs",
    target: "meeting-docs",
    placement: "right",
    title: "Fields fill in real time",
    body: "If you attached a document, its fields show here as a checklist. Tap one and Velmor extracts the value straight from the conversation.",
  },
  {
    id: "end",
    target: "meeting-end",
    placement: "top",
    title: "End & summarize",
    body: "When you’re done, this stops the recording and Velmor writes the summary, action items, and fills any attached documents.",
  },
  {
    id: "mc-finish",
    title: "That’s the live room",
    body: "Everything after the call — summary, tasks, documents — is waiting for you on the review screen.",
  },
];

export function tourSteps(tour: TourId | string): readonly TourStep[] {
  return tour === "meeting" ? meetingTourSteps : mainTourSteps;
}
