// Past the routes: every dialog, panel, drawer and popover that reads, opened as a user
// opens it with its read failing in the stand-in. Each shows a failure with its reason and
// "Try again", never its empty state; once the backend answers again, "Try again" reads it.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Seed } from "../../../../local-backend/src";
import { useAppWithOpenGates } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0d2", email: "ada@example.com", password: "correct horse battery" };
const MEETING_ID = "0b7f4a4e-9a77-4a0f-8d5e-0000000000e2";
/** A teammate of Ada's, of the member tier, and the team they share. */
const BO = "0b7f4a4e-9a77-4a0f-8d5e-00000000b0b1";
const TEAM = "0b7f4a4e-9a77-4a0f-8d5e-0000000000a7";
const DOWN = { status: 500, code: "XX000", message: "the database is down" };
const MEETING = {
  id: MEETING_ID,
  owner_id: ADA.id,
  title: "Pricing sync",
  kind: "meeting",
  status: "completed",
  created_at: "2026-12-16T09:00:00Z",
  metadata: {},
};
const SUMMARY = {
  id: "s1",
  meeting_id: MEETING_ID,
  summary_text: "We agreed on the tiered plan.",
  decisions: [],
  open_questions: [],
  generated_at: "2026-12-16T10:00:00Z",
};
/** A profile past onboarding, so that framed pages show. */
const PROFILE = { id: ADA.id, email: ADA.email, full_name: "Ada", onboarding_completed_at: "2026-12-01T09:00:00Z" };
/** A stored, analysed form. */
const NDA = {
  id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000d1",
  owner_id: ADA.id,
  name: "Mutual NDA",
  format: "pdf",
  storage_path: `${ADA.id}/0b7f4a4e-9a77-4a0f-8d5e-0000000000d1.pdf`,
  size_bytes: 20480,
  state: "analyzed",
  usage: "fill",
  meeting_id: null,
  fields: [],
  created_at: "2026-12-15T09:00:00Z",
};
/** A running meeting with a form attached, its one variable captured already. */
const liveWithCapture: Seed["tables"] = {
  profiles: [PROFILE],
  meetings: [{ ...MEETING, status: "recording" }],
  documents: [
    {
      ...NDA,
      meeting_id: MEETING_ID,
      fields: [{ label: "Company name", description: "The other party's legal name", type: "text", audience: "recipient" }],
    },
  ],
  meeting_field_captures: [
    {
      id: "cap1",
      meeting_id: MEETING_ID,
      owner_id: ADA.id,
      var_key: "company name",
      label: "Company name",
      field_type: "text",
      audience: "recipient",
      value: "Acme Holdings GmbH",
      source_quote: null,
      captured_via: "manual",
    },
  ],
};
/** The captures panel with its read failing: no variable shows uncaptured, none can be grabbed or typed over the stored one. */
const capturesFailing = {
  tables: liveWithCapture,
  failing: ["meeting_field_captures"],
  region: () => screen.queryByTestId("document-variables"),
  failure: "Couldn't load captured values",
  empty: ["0/1", "Tap a variable to grab it from the call"],
  edits: ["Company name", "type", "Edit"],
  unchanged: ["meeting_field_captures"],
  afterRetry: "Acme Holdings GmbH",
};

/** An account Ada tracks. */
const NORTHWIND = {
  id: "acc-1",
  owner_id: ADA.id,
  workspace_id: null,
  name: "Northwind",
  notes: null,
  durable_facts: {},
  open_questions: [],
  created_at: "2026-12-01T09:00:00Z",
  updated_at: "2026-12-16T09:00:00Z",
};

/** The review page of a meeting that has its summary. */
const REVIEW = `/meeting/${MEETING_ID}`;
const reviewTables: Seed["tables"] = { meetings: [MEETING], summaries: [SUMMARY] };

/** One surface that reads, with its read failing. */
interface Surface {
  /** The address the surface is reached from. */
  open: string;
  /** The rows the backend holds. */
  tables?: Seed["tables"];
  /** The tables whose reads fail, until the row is healed for "Try again". */
  failing: string[];
  /** Opens the surface as a user would (a panel of the page needs nothing). */
  reach?: () => Promise<void>;
  /** Where the surface shows, once it does. */
  region: () => HTMLElement | null;
  /** The failure's title. */
  failure: string;
  /** The surface's empty-state texts: none may show. */
  empty: string[];
  /** What the surface shows once its read answers again after "Try again". */
  afterRetry: string;
  /** More of the backend's set-up: relations, procedures' answers. */
  backend?: Omit<Seed, "tables">;
  /** The workspace active when the page opens (else the personal one). */
  workspace?: string;
  /** Controls that would edit what was not read: none may be offered while the read failed. */
  edits?: string[];
  /** Mends what else failed (a function's answer) before "Try again". */
  heal?: () => void;
  /** Tables whose stored rows must be as seeded once the surface has been used. */
  unchanged?: string[];
}

const byTestId = (id: string) => () => screen.queryByTestId(id);
const dialog = () => screen.queryByRole("dialog");
/** Clicks the buttons named, in turn, each once it shows. */
const click =
  (...names: string[]) =>
  async () => {
    for (const name of names) {
      const button = await screen.findByRole("button", { name }, { timeout: 15_000 });
      await act(async () => fireEvent.click(button));
    }
  };
const main = () => document.querySelector("main");
/** A share another user made for Ada, not yet viewed. */
const SHARED_WITH_ADA = {
  id: "sh1",
  meeting_id: MEETING_ID,
  owner_id: "0b7f4a4e-9a77-4a0f-8d5e-00000000b0b0",
  recipient_user_id: ADA.id,
  recipient_email: ADA.email,
  scope_summary: true,
  scope_transcript: false,
  status: "sent",
  view_count: 0,
  first_viewed_at: null,
  created_at: "2026-12-16T09:00:00Z",
};
/** An event of Ada's own calendar an hour from now: within the calendar's window whatever the date. */
const VELMOR_EVENT = {
  id: "ev1",
  owner_id: ADA.id,
  title: "Planning",
  starts_at: new Date(Date.now() + 3_600_000).toISOString(),
  ends_at: new Date(Date.now() + 7_200_000).toISOString(),
  source: "velmor",
  deleted_at: null,
  metadata: {},
};

/** Opens the command palette and searches it. */
async function searchPalette(query: string): Promise<void> {
  await screen.findByTestId("home-page", undefined, { timeout: 15_000 });
  // Opened as its shortcut does (the shortcut itself is tested with the palette).
  const { useCommandPaletteStore } = await import("../../src/features/assist");
  act(() => useCommandPaletteStore.getState().setOpen(true));
  const input = await screen.findByPlaceholderText("Search meetings, people, docs, tasks… or type to Ask Velmor", undefined, { timeout: 15_000 });
  fireEvent.change(input, { target: { value: query } });
}

const surfaces: Record<string, Surface> = {
  "the live page's captured variables": { open: `/meeting/${MEETING_ID}`, ...capturesFailing },
  "the co-pilot pop-out's captured variables": { open: `/copilot-popout?meeting_id=${MEETING_ID}`, ...capturesFailing },
  "review page: the CRM panel's connections": {
    open: REVIEW,
    tables: reviewTables,
    failing: ["integration_connections_public"],
    region: byTestId("crm-panel"),
    failure: "Couldn't load CRM updates",
    empty: ["Log this meeting to your CRM", "Connect HubSpot"],
    afterRetry: "Log this meeting to your CRM",
  },
  "review page: the CRM panel's writes": {
    open: REVIEW,
    tables: {
      ...reviewTables,
      integration_connections_public: [{ id: "c1", user_id: ADA.id, connector_id: "hubspot" }],
      integration_writes_public: [
        {
          id: "w1",
          source_meeting_id: MEETING_ID,
          connector_id: "hubspot",
          intent_kind: "log_activity",
          status: "applied",
          external_url: null,
          reversible: true,
          undo_expires_at: "2026-12-16T10:05:00Z",
          created_at: "2026-12-16T10:00:00Z",
        },
      ],
    },
    failing: ["integration_writes_public"],
    region: byTestId("crm-panel"),
    failure: "Couldn't load CRM updates",
    empty: ["No CRM updates from this meeting.", "ready for your review", "Reviewing this meeting for CRM updates"],
    afterRetry: "HubSpot · Logged activity",
  },
  "review page: the CRM panel's proposal": {
    open: REVIEW,
    tables: { ...reviewTables, integration_connections_public: [{ id: "c1", user_id: ADA.id, connector_id: "hubspot" }] },
    backend: { functions: { "apply-meeting-actions": { status: 500, json: { error: { message: DOWN.message } } } } },
    failing: [],
    heal: () =>
      standIn.scriptFunction("apply-meeting-actions", () => ({
        json: { already_applied: false, proposed: [{ description: "Log the call with Dan" }], intents: [{ kind: "log_activity" }] },
      })),
    region: byTestId("crm-panel"),
    failure: "Couldn't review this meeting for CRM updates",
    empty: ["No CRM updates from this meeting."],
    afterRetry: "Log the call with Dan",
  },
  "review page: the follow-up e-mail's sending accounts": {
    open: REVIEW,
    tables: reviewTables,
    failing: ["external_calendar_connections_public"],
    reach: click("Send follow-up email"),
    region: dialog,
    failure: "Couldn't load your email accounts",
    empty: ["No email account connected", "Connect email"],
    afterRetry: "No email account connected",
  },
  "review page: the follow-up e-mail's documents": {
    open: REVIEW,
    tables: { ...reviewTables, documents: [NDA] },
    failing: ["documents"],
    reach: click("Send follow-up email", "From Velmor"),
    region: dialog,
    failure: "Couldn't load your documents",
    empty: ["No documents in Velmor yet"],
    afterRetry: "Mutual NDA",
  },
  "review page: the follow-up e-mail's filled documents": {
    open: REVIEW,
    tables: {
      ...reviewTables,
      documents: [NDA],
      document_fills: [
        {
          id: "fill1",
          template_document_id: NDA.id,
          counterparty_name: "Acme",
          filled_storage_path: `${ADA.id}/fill1.pdf`,
          state: "filled",
          meeting_id: MEETING_ID,
          created_at: "2026-12-16T10:00:00Z",
        },
      ],
    },
    failing: ["document_fills"],
    reach: click("Send follow-up email", "From Velmor"),
    region: dialog,
    failure: "Couldn't load your documents",
    // The blank template offered alone, in place of its filled copy.
    empty: ["Mutual NDA"],
    afterRetry: "Mutual NDA — Acme",
  },
  "review page: the follow-up meeting's calendar accounts": {
    open: REVIEW,
    tables: reviewTables,
    failing: ["external_calendar_connections_public"],
    reach: click("Schedule follow-up"),
    region: dialog,
    failure: "Couldn't load your calendar accounts",
    empty: ["No calendar account connected"],
    afterRetry: "No calendar account connected",
  },
  "review page: the documents panel's Add document": {
    open: REVIEW,
    tables: { ...reviewTables, documents: [NDA] },
    failing: ["documents"],
    reach: click("Add document"),
    region: byTestId("attach-document"),
    failure: "Couldn't load documents",
    empty: ["No analyzed documents to attach"],
    afterRetry: "Mutual NDA",
  },
  "review page: the research panel's findings": {
    open: REVIEW,
    tables: {
      meetings: [MEETING],
      summaries: [{ ...SUMMARY, open_questions: ["Which tier fits them?"] }],
      research_findings: [
        {
          id: "f1",
          meeting_id: MEETING_ID,
          question: "Which tier fits them?",
          source: "open_question",
          depth: "quick",
          state: "answered",
          answer: "The team tier fits a group of twelve.",
          citations: [],
          created_at: "2026-12-16T10:01:00Z",
        },
      ],
    },
    failing: ["research_findings"],
    region: byTestId("research-panel"),
    failure: "Couldn't load this meeting's research",
    // The question offered for research again, as if it had never been asked.
    empty: ["From the meeting"],
    afterRetry: "The team tier fits a group of twelve.",
  },
  "review page: the share panel's shares": {
    open: REVIEW,
    tables: {
      ...reviewTables,
      meeting_shares: [
        {
          id: "sh1",
          meeting_id: MEETING_ID,
          owner_id: ADA.id,
          recipient_email: "dan@example.com",
          scope: "full",
          status: "active",
          created_at: "2026-12-16T11:00:00Z",
        },
      ],
    },
    failing: ["meeting_shares"],
    region: byTestId("share-panel"),
    failure: "Couldn't load this meeting's shares",
    empty: ["Share this meeting", "Send the summary, transcript, and Ask-Velmor access"],
    afterRetry: "dan@example.com",
  },
  "review page: the people and companies mentioned": {
    open: REVIEW,
    tables: {
      ...reviewTables,
      brain_entity_mentions: [{ id: "m1", entity_id: "e1", source_type: "meeting", source_id: MEETING_ID }],
      brain_entities: [{ id: "e1", canonical_name: "Jordan Lee", kind: "person", aliases: [], mention_count: 3 }],
    },
    failing: ["brain_entity_mentions"],
    region: byTestId("people-and-companies"),
    failure: "Couldn't load the people and companies mentioned",
    // Its empty state is its absence: the region would not show at all.
    empty: [],
    afterRetry: "Jordan Lee",
  },
  "the header search's people and companies": {
    open: "/tasks",
    tables: {
      profiles: [PROFILE],
      brain_entities: [{ id: "e1", canonical_name: "Jordan Lee", kind: "person", aliases: [], mention_count: 3, status: "active" }],
    },
    failing: ["brain_entities"],
    reach: async () => {
      const search = await screen.findByRole("searchbox", { name: "Search" }, { timeout: 15_000 });
      await act(async () => fireEvent.focus(search));
      await act(async () => fireEvent.change(search, { target: { value: "Jordan" } }));
    },
    region: () => screen.queryByRole("listbox"),
    failure: "Couldn't search people and companies",
    empty: ['No matches for "Jordan"'],
    afterRetry: "Jordan Lee",
  },
  "a document's fills": {
    open: `/documents/${NDA.id}`,
    tables: { profiles: [PROFILE], documents: [NDA] },
    failing: ["document_fills"],
    region: byTestId("meeting-fill-section"),
    failure: "Couldn't load this document's fills",
    empty: ["No fills yet"],
    afterRetry: "No fills yet",
  },
  "the feedback panel's thread": {
    open: "/tasks",
    tables: {
      profiles: [PROFILE],
      feedback_messages: [
        { id: "fb1", user_id: ADA.id, author: "staff", body: "Thanks — fixed in the next build.", page_path: "/tasks", page_label: "Tasks", created_at: "2026-12-15T09:00:00Z" },
      ],
    },
    failing: ["feedback_messages"],
    reach: click("Send beta feedback"),
    region: () => screen.queryByRole("region", { name: "Beta feedback" }),
    failure: "Couldn't load your feedback thread",
    empty: ["Found a bug or have an idea?"],
    afterRetry: "Thanks — fixed in the next build.",
  },
  "the new recording's documents": {
    open: "/tasks",
    tables: { profiles: [PROFILE], documents: [NDA] },
    failing: ["documents"],
    reach: click("Record"),
    region: dialog,
    failure: "Couldn't load your documents",
    empty: ["No PDFs yet", "Upload PDFs from the Documents page first."],
    afterRetry: "Mutual NDA",
  },
  "settings: the e-mail signature's Google connection": {
    open: "/settings",
    tables: {
      profiles: [PROFILE],
      external_calendar_connections_public: [
        { id: "g1", user_id: ADA.id, provider: "google", external_email: "ada@gmail.com", scopes: ["gmail.settings.basic"], connected_at: "2026-12-01T00:00:00Z" },
      ],
    },
    failing: ["external_calendar_connections_public"],
    region: byTestId("email-signature"),
    failure: "Couldn't check your Google connection",
    empty: [],
    afterRetry: "Import from Gmail",
  },
  // Counts and small lists that would read 0 or "none" for a list never read.
  "the shared inbox's tab counts": {
    open: "/shared",
    tables: { meeting_shares: [{ ...SHARED_WITH_ADA }] },
    failing: ["meeting_shares"],
    region: main,
    failure: "Couldn't load shares",
    empty: ["All · 0", "Unread · 0"],
    afterRetry: "Unread · 1",
  },
  "the shared inbox's search by sender": {
    open: "/shared",
    tables: {
      profiles: [PROFILE, { id: SHARED_WITH_ADA.owner_id, email: "dan@example.com" }],
      meeting_shares: [{ ...SHARED_WITH_ADA }],
    },
    failing: ["profiles"],
    reach: async () =>
      void fireEvent.change(await screen.findByPlaceholderText("Search by sender or message", undefined, { timeout: 15_000 }), {
        target: { value: "dan@" },
      }),
    region: main,
    failure: "Couldn't search by sender",
    empty: ["Nothing shared yet"],
    afterRetry: "Shared meeting",
  },
  "a meeting's address that is a calendar event": {
    open: `/meeting/${VELMOR_EVENT.id}`,
    tables: { profiles: [PROFILE], calendar_events: [{ ...VELMOR_EVENT }] },
    failing: ["calendar_events"],
    region: () => document.body,
    failure: "Couldn't load this calendar event",
    empty: ["It may have been deleted"],
    afterRetry: "This calendar event doesn't have a recording yet.",
  },
  "the calendar's source counts": {
    open: "/calendar",
    tables: { calendar_events: [{ ...VELMOR_EVENT }] },
    failing: ["calendar_events"],
    region: byTestId("calendar-page"),
    failure: "Couldn't load your calendar",
    // Each source's label and count: "Velmor0" is the Velmor source counted as empty.
    empty: ["Velmor0", "Google0", "Outlook0", "Recordings0"],
    afterRetry: "Velmor1",
  },
  "the palette's meetings": {
    open: "/",
    tables: { meetings: [{ ...MEETING, title: "Acme kickoff" }] },
    failing: ["meetings"],
    reach: () => searchPalette("acme"),
    region: () => screen.queryByRole("dialog"),
    failure: "Couldn't load meetings",
    empty: ["No matches"],
    afterRetry: "Acme kickoff",
  },
  "the palette's documents": {
    open: "/",
    tables: { documents: [{ id: "d1", owner_id: ADA.id, name: "Acme MSA.pdf", state: "ready", storage_path: "d1.pdf", created_at: "2026-12-16T09:00:00Z" }] },
    failing: ["documents"],
    reach: () => searchPalette("acme"),
    region: () => screen.queryByRole("dialog"),
    failure: "Couldn't load documents",
    empty: ["No matches"],
    afterRetry: "Acme MSA.pdf",
  },
  "the team switcher's teams": {
    open: "/",
    failing: ["workspace_members"],
    reach: async () => void fireEvent.click(await screen.findByRole("radio", { name: "Team", hidden: true }, { timeout: 15_000 })),
    region: byTestId("team-switcher"),
    failure: "Couldn't load your teams",
    empty: ["Create / join team"],
    afterRetry: "Create / join team",
  },
  "the privacy card's setting": {
    open: "/settings",
    tables: { profiles: [{ id: ADA.id, email: ADA.email, privacy_mode: true, onboarding_completed_at: "2026-12-01T09:00:00Z" }] },
    failing: ["profiles"],
    reach: async () =>
      void fireEvent.mouseDown(await screen.findByRole("tab", { name: "Privacy & security", hidden: true }, { timeout: 15_000 })),
    region: byTestId("privacy-mode-card"),
    failure: "Couldn't load your privacy setting",
    empty: ["Zero third-party training"],
    afterRetry: "Zero third-party training",
  },
  "the live page's account tag": {
    open: REVIEW,
    tables: {
      meetings: [{ ...MEETING, status: "recording", account_id: "acc-1" }],
      accounts: [{ id: "acc-1", owner_id: ADA.id, workspace_id: null, name: "Northwind", updated_at: "2026-12-16T09:00:00Z" }],
    },
    failing: ["accounts"],
    region: byTestId("account-tag-picker"),
    failure: "Couldn't load your accounts",
    empty: ["Another account"],
    afterRetry: "Northwind",
  },
  "relationships: the pairs dismissed as not duplicates": {
    open: "/relationships",
    tables: {
      profiles: [PROFILE],
      brain_entities: [
        { id: "e1", canonical_name: "Jordan Lee", kind: "person", aliases: [], mention_count: 3 },
        { id: "e2", canonical_name: "Jordan", kind: "person", aliases: [], mention_count: 1 },
      ],
      brain_duplicate_suppressions: [{ entity_low: "e1", entity_high: "e2" }],
    },
    failing: ["brain_duplicate_suppressions"],
    region: main,
    failure: "Couldn't check for duplicates",
    // The pair the user dismissed, proposed for a merge that cannot be undone.
    empty: ["possible duplicate"],
    afterRetry: "Jordan Lee",
  },
  "relationships: the tracked accounts": {
    open: "/relationships?tab=accounts",
    tables: { profiles: [PROFILE], accounts: [{ ...NORTHWIND }] },
    failing: ["accounts"],
    region: main,
    failure: "Couldn't load accounts",
    empty: ["Want to track a customer account"],
    afterRetry: "Accounts you're tracking",
  },
  "relationships: what Velmor knows about an account": {
    open: "/relationships?tab=accounts",
    tables: {
      profiles: [PROFILE],
      accounts: [{ ...NORTHWIND }],
      brain_facts: [
        { id: "f1", account_id: NORTHWIND.id, subject_entity_id: "e1", predicate: "plan", claim: "Renews in March", confidence: 0.9, status: "active" },
      ],
      brain_entities: [{ id: "e1", canonical_name: "Northwind Ltd", kind: "company", aliases: [], mention_count: 2 }],
    },
    failing: ["brain_facts", "brain_relationships"],
    region: byTestId("account-knowledge"),
    failure: "Couldn't load what Velmor knows",
    empty: ["Nothing yet."],
    afterRetry: "Renews in March",
  },
  "workspace settings: the members' digest policies": {
    open: "/workspace/settings",
    tables: {
      profiles: [PROFILE],
      workspaces: [
        { id: "w-home", name: "Ada", owner_id: ADA.id, created_at: "2026-01-01T00:00:00Z" },
        { id: TEAM, name: "Pricing team", owner_id: ADA.id, created_at: "2026-02-01T00:00:00Z" },
      ],
      workspace_members: [
        { workspace_id: "w-home", user_id: ADA.id, role: "owner" },
        { workspace_id: TEAM, user_id: ADA.id, role: "owner" },
        { workspace_id: TEAM, user_id: BO, role: "member" },
      ],
      workspace_digest_policy: [
        {
          workspace_id: TEAM,
          member_user_id: BO,
          allowed_categories: ["risk", "opportunity", "follow_up", "anomaly"],
          allowed_source_user_ids: [ADA.id],
          set_by: ADA.id,
          updated_at: "2026-12-01T09:00:00Z",
        },
      ],
    },
    backend: {
      foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
      rpc: {
        workspace_roster: {
          json: [
            { user_id: ADA.id, role: "owner", full_name: "Ada", email: ADA.email },
            { user_id: BO, role: "member", full_name: "Bo", email: "bo@example.com" },
          ],
        },
      },
    },
    workspace: TEAM,
    failing: ["workspace_digest_policy"],
    region: byTestId("digest-policy"),
    failure: "Couldn't load digest policies",
    // The member shown as private, and an editor that would save over the stored policy.
    empty: ["Private — receives nothing"],
    edits: ["Set up", "Edit", "Save"],
    unchanged: ["workspace_digest_policy"],
    afterRetry: "4/5 categories · 1/1 sources",
  },
};

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;
let app: typeof import("../../src/app/AppRoot");
let meetings: typeof import("../../src/features/meetings");
let tours: typeof import("../../src/features/tours");
let seams: typeof import("../../src/app/seams");

beforeAll(async () => {
  // jsdom lays nothing out; pages that scroll a list into view call this.
  Element.prototype.scrollTo = () => {};
  ({ standIn, client, app } = await useAppWithOpenGates());
  meetings = await import("../../src/features/meetings");
  tours = await import("../../src/features/tours");
  seams = await import("../../src/app/seams");
}, 60_000);

afterEach(async () => {
  cleanup();
  // A dialog asked for through a store stays asked for past its page.
  (await import("../../src/features/recording")).useNewRecordingStore.getState().close();
  (await import("../../src/features/assist")).useCommandPaletteStore.getState().setOpen(false);
});

/** The failure the surface shows itself (toasts do not count), with its "Try again". */
function failureIn(region: HTMLElement, title: string): HTMLElement | undefined {
  return [...region.querySelectorAll<HTMLElement>('[role="alert"]')].find(
    (alert) =>
      !alert.hasAttribute("data-variant") &&
      (alert.textContent ?? "").includes(title) &&
      [...alert.querySelectorAll("button")].some((button) => button.textContent === "Try again"),
  );
}

describe("every dialog, panel and popover with its read failing", { timeout: 60_000 }, () => {
  it.each(Object.entries(surfaces))("%s shows a failure, not its empty state", async (_name, surface) => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      auth: { skipSecondStep: true },
      ...surface.backend,
      tables: surface.tables ?? {},
      functions: { "calendar-sync": { json: {} }, ...surface.backend?.functions },
      tableFailures: Object.fromEntries(surface.failing.map((table) => [table, { ...DOWN, methods: ["GET"] }])),
    });
    await client.auth.signOut();
    // The stores keep the previous row's user until the next one's work starts.
    meetings.useMeetingStore.getState().clear();
    const signedIn = await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    expect(signedIn.error).toBeNull();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    // The welcome and the tours would cover the page (and hide it from its user).
    tours.markBetaWelcomeSeen(ADA.id);
    tours.markTourSeen("main", ADA.id);
    tours.markTourSeen("meeting", ADA.id);
    if (surface.workspace) localStorage.setItem(`velmor.activeWorkspaceId.${ADA.id}`, surface.workspace);
    else localStorage.removeItem(`velmor.activeWorkspaceId.${ADA.id}`);
    render(
      <MemoryRouter initialEntries={[surface.open]}>
        <app.AppRoot />
      </MemoryRouter>,
    );

    // The user's work has started (its first step clears the stores, which takes a meeting's
    // page away while it reads the meeting again): the meetings read has answered (or failed,
    // where it is the read under test).
    await waitFor(
      () => {
        const { loaded, loadError } = meetings.useMeetingStore.getState();
        expect(loaded || loadError !== null).toBe(true);
      },
      { timeout: 15_000 },
    );
    // The signed-in surfaces' seams are connected (the header search reads through one).
    await waitFor(() => expect(seams.unconnectedSeams()).toEqual([]), { timeout: 15_000 });
    await surface.reach?.();
    const shown = () => surface.region()?.textContent ?? "";
    const failure = await waitFor(
      () => {
        const alert = failureIn(surface.region() ?? document.createElement("div"), surface.failure);
        expect(alert, `"${surface.failure}" with "Try again" in: ${shown()}`).toBeDefined();
        return alert!;
      },
      { timeout: 15_000 },
    );
    expect(failure.textContent).toContain(DOWN.message);
    for (const text of surface.empty) expect(shown()).not.toContain(text);
    const offered = [...(surface.region()?.querySelectorAll("button") ?? [])].filter((button) => !button.disabled);
    for (const name of surface.edits ?? []) expect(offered.map((button) => button.textContent?.trim())).not.toContain(name);

    for (const table of surface.failing) standIn.db.failTable(table, null);
    surface.heal?.();
    // A list the page and the user's work both load may show its failure afresh: the one shown now.
    const shownFailure = failureIn(surface.region() ?? document.body, surface.failure) ?? failure;
    await act(async () => fireEvent.click(within(shownFailure).getByRole("button", { name: "Try again", hidden: true })));
    await waitFor(
      () => {
        expect(shown()).toContain(surface.afterRetry);
        expect(failureIn(surface.region()!, surface.failure)).toBeUndefined();
      },
      { timeout: 15_000 },
    );
    for (const table of surface.unchanged ?? []) expect(standIn.db.rows(table)).toMatchObject(surface.tables?.[table] ?? []);
  });
});
