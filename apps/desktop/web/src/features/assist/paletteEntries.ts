// The command palette's entries and its search.
import type { DocumentEntry, MeetingEntry, TaskEntry } from "./connections";

export type PaletteCategory = "Actions" | "Navigate" | "Admin" | "Meetings" | "Documents" | "Tasks";

export interface PaletteEntry {
  id: string;
  category: PaletteCategory;
  title: string;
  subtitle?: string;
  /** The path to open, if any. */
  to?: string;
  /** What "Ask Velmor" sends, for the entry that asks. */
  ask?: string;
  /** Opens the new-recording dialog, which creates the meeting (there is no page to open first). */
  opensNewRecording?: true;
}

export const MAX_PALETTE_RESULTS = 40;
const DEFAULT_QUESTION = "What should I work on today?";

const NAVIGATION: PaletteEntry[] = [
  { id: "nav-dashboard", category: "Navigate", title: "Dashboard", to: "/" },
  { id: "nav-tasks", category: "Navigate", title: "Tasks", to: "/tasks" },
  { id: "nav-meetings", category: "Navigate", title: "Meetings", to: "/meetings" },
  { id: "nav-relationships", category: "Navigate", title: "Relationships", subtitle: "People & accounts", to: "/relationships" },
  { id: "nav-accounts", category: "Navigate", title: "Accounts", to: "/relationships?tab=accounts" },
  { id: "nav-documents", category: "Navigate", title: "Documents", to: "/documents" },
  { id: "nav-calendar", category: "Navigate", title: "Calendar", to: "/calendar" },
  { id: "nav-notifications", category: "Navigate", title: "Notifications", to: "/notifications" },
  { id: "admin-workspace", category: "Admin", title: "Workspace", to: "/workspace" },
  { id: "admin-settings", category: "Admin", title: "Settings", to: "/settings" },
];

/** The query as the palette matches it: trimmed and lower-cased. */
export function paletteQuery(input: string): string {
  return input.trim().toLowerCase();
}

/**
 * What the palette may offer where it is open. An action is offered only where the overlay
 * that shows its answer is mounted (a request made elsewhere would open later, on another
 * page); signed out, nothing is offered, for every entry needs a user.
 */
export interface PaletteOffers {
  signedIn: boolean;
  /** The new-recording launcher is mounted here. */
  record: boolean;
  /** The Ask drawer is mounted here. */
  ask: boolean;
}

function actionEntries(query: string, offers: PaletteOffers): PaletteEntry[] {
  const actions: PaletteEntry[] = [];
  if (offers.record) actions.push({ id: "action-record", category: "Actions", title: "Start a new recording", opensNewRecording: true });
  if (offers.ask) {
    actions.push({
      id: "action-ask",
      category: "Actions",
      title: query ? `Ask Velmor: "${query}"` : "Ask Velmor",
      ask: query || DEFAULT_QUESTION,
    });
  }
  return actions;
}

function documentSubtitle(document: DocumentEntry): string | undefined {
  if (document.summary) return document.summary;
  return document.state ? document.state.replace("_", " ") : undefined;
}

export function paletteEntries(
  input: string,
  data: { meetings: readonly MeetingEntry[]; documents: readonly DocumentEntry[]; tasks: readonly TaskEntry[] },
  offers: PaletteOffers,
): PaletteEntry[] {
  if (!offers.signedIn) return [];
  const query = paletteQuery(input);
  const fixed = [...actionEntries(query, offers), ...NAVIGATION];
  if (!query) return fixed;
  const all: PaletteEntry[] = [
    ...fixed,
    ...data.meetings.map((meeting): PaletteEntry => ({
      id: `meeting-${meeting.id}`,
      category: "Meetings",
      title: meeting.title || "Untitled meeting",
      to: `/meeting/${meeting.id}`,
    })),
    ...data.documents.map((document): PaletteEntry => ({
      id: `document-${document.id}`,
      category: "Documents",
      title: document.name,
      subtitle: documentSubtitle(document),
      to: `/documents/${document.id}`,
    })),
    ...data.tasks.map((task): PaletteEntry => ({
      id: `task-${task.id}`,
      category: "Tasks",
      title: task.title,
      subtitle: task.sourceLabel ?? undefined,
      to: "/tasks",
    })),
  ];
  return all
    .filter((entry) => [entry.title, entry.subtitle ?? "", entry.category].join(" ").toLowerCase().includes(query))
    .slice(0, MAX_PALETTE_RESULTS);
}

/** Entries grouped under their category, in the order categories first appear. */
export function groupEntries(entries: readonly PaletteEntry[]): [PaletteCategory, PaletteEntry[]][] {
  const groups = new Map<PaletteCategory, PaletteEntry[]>();
  for (const entry of entries) groups.set(entry.category, [...(groups.get(entry.category) ?? []), entry]);
  return [...groups.entries()];
}
