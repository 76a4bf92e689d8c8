// The review page's own faults against the stand-in: a rename that did not save, the
// untitled placeholder, a summary whose items cannot be read again, and a side panel that
// throws.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { holdAnswers } from "../../../tests/unit/heldAnswers";
import { useStandIn } from "../../../tests/unit/standin";
import type { MeetingDetailServices, MeetingDetailSlots } from "./services";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

const ADA = { id: "6a1c0000-0000-4000-8000-0000000000c1", email: "ada@example.com", password: "correct horse battery" };
const MEETING = {
  id: "6a1c0000-0000-4000-8000-00000000cccc",
  owner_id: ADA.id,
  title: "Pricing sync" as string | null,
  status: "completed",
  kind: "meeting",
  created_at: "2026-12-16T09:00:00Z",
  duration_seconds: 600,
  metadata: {},
};

let standIn: BackendStandIn;
let backend: typeof import("../../backend/client");
let detail: typeof import(".");
let toasts: typeof import("../../stores/toastStore");
let calendar: typeof import("../calendar");

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../backend/client");
  detail = await import(".");
  toasts = await import("../../stores/toastStore");
  calendar = await import("../calendar");
});

beforeEach(async () => {
  standIn.reset({
    anyTable: true,
    users: [ADA],
    ownerColumns: { meetings: "owner_id" },
    tables: {
      meetings: [MEETING],
      transcripts: [{ id: "t1", meeting_id: MEETING.id, chunk_index: 0, start_ms: 0, text: "Let's talk pricing.", source: "mic", speaker_label: "You" }],
      summaries: [{ id: "s1", meeting_id: MEETING.id, summary_text: "Agreed.", decisions: [], open_questions: [], generated_at: "2026-12-16T10:00:00Z" }],
    },
  });
  toasts.useToastStore.getState().clear();
  vi.restoreAllMocks();
  await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
});

afterEach(cleanup);

function services(renameMeeting: MeetingDetailServices["renameMeeting"]): MeetingDetailServices {
  return {
    renameMeeting,
    upsertMeeting: () => {},
    addTask: async () => ({ id: "task" }),
    addEvent: async () => ({ id: "event" }),
    eventsOverlapping: () => [],
    listCalendarConnections: async () => [],
    canWriteCalendar: () => false,
    createExternalEvent: async () => ({ htmlLink: null }),
    isNotConnectedError: () => false,
  } as MeetingDetailServices;
}

/** The other areas' panels stay empty here: the page itself is under test. */
const EMPTY_SLOTS: MeetingDetailSlots = {
  Skills: () => null,
  Crm: () => null,
  PeopleAndCompanies: () => null,
  MeetingDocuments: () => null,
  VisibilityToggle: () => null,
  RecordedBy: () => null,
  AskBox: () => null,
  AskDrawer: () => null,
  DueDatePicker: () => null,
  openEmailComposer: () => {},
};

function show(meeting: typeof MEETING, renameMeeting: MeetingDetailServices["renameMeeting"], slots: Partial<MeetingDetailSlots> = {}) {
  render(
    <MemoryRouter>
      <detail.MeetingDetailPage meeting={meeting} services={services(renameMeeting)} slots={{ ...EMPTY_SLOTS, ...slots }} userId={ADA.id} />
    </MemoryRouter>,
  );
}

const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => `${toast.variant}:${toast.title}`);

async function editTitle(shown: string, typed: string | null): Promise<void> {
  fireEvent.click(await screen.findByTitle("Rename meeting", undefined, { timeout: 10_000 }));
  const input = screen.getByLabelText("Meeting title");
  expect((input as HTMLInputElement).value).toBe(shown);
  if (typed !== null) fireEvent.change(input, { target: { value: typed } });
  await act(async () => void fireEvent.blur(input));
}

describe("review page", () => {
  it("puts the old title back and says so when a rename does not save", async () => {
    show(MEETING, async () => {
      throw new Error("permission denied");
    });
    await editTitle("Pricing sync", "Pricing sync v2");
    await waitFor(() => expect(toastTitles()).toContain("error:Couldn't rename meeting"));
    expect(screen.getByTitle("Rename meeting").textContent).toBe("Pricing sync");
    expect(screen.queryByText("Pricing sync v2")).toBeNull();
  });

  it("never renames an untitled meeting to its placeholder when the editor is left unchanged", async () => {
    const renames: string[] = [];
    show({ ...MEETING, title: null }, async (_, title) => void renames.push(title));
    await editTitle("Untitled meeting", null);
    expect(renames).toEqual([]);
    expect(screen.getByTitle("Rename meeting").textContent).toBe("Untitled meeting");
  });

  it("keeps a generated summary and embeds it when the action items cannot be read again", async () => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      ownerColumns: { meetings: "owner_id" },
      tables: { meetings: [MEETING], transcripts: [{ id: "t1", meeting_id: MEETING.id, chunk_index: 0, start_ms: 0, text: "Hi.", source: "mic" }] },
    });
    await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    const summary = { meeting_id: MEETING.id, summary_text: "We agreed on pricing.", decisions: [], open_questions: [], generated_at: "2026-12-16T10:00:00Z" };
    standIn.scriptFunction("summarize-meeting", { json: { summary } });
    standIn.scriptFunction("embed-meeting-transcripts", { json: {} });
    // The first read of the items answers; the one after the generation fails.
    let itemReads = 0;
    const from = backend.BackendClient.from.bind(backend.BackendClient);
    vi.spyOn(backend.BackendClient, "from").mockImplementation(((table: string) => {
      if (table === "action_items" && itemReads++ > 0) {
        const failing = { data: null, error: { message: "connection reset" } };
        const chain: Record<string, unknown> = {};
        for (const step of ["select", "eq", "order"]) chain[step] = () => chain;
        chain.then = (resolve: (value: unknown) => unknown) => resolve(failing);
        return chain;
      }
      return from(table);
    }) as typeof backend.BackendClient.from);
    show(MEETING, async () => {});
    await screen.findByText("We agreed on pricing.", undefined, { timeout: 10_000 });
    await waitFor(() => expect(standIn.functions.calls.some((call) => call.name === "embed-meeting-transcripts")).toBe(true));
    expect(toastTitles()).not.toContain("error:Couldn't generate summary");
  });

  it("keeps the page and what is typed in it when the meeting's record changes", async () => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      ownerColumns: { meetings: "owner_id" },
      tables: { meetings: [MEETING], transcripts: [{ id: "t1", meeting_id: MEETING.id, chunk_index: 0, start_ms: 0, text: "Hi.", source: "mic" }] },
    });
    await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    // Without a summary (a failed recording is never summarised) and without action items.
    let changeRecord!: (change: Partial<typeof MEETING>) => void;
    function Host() {
      const [meeting, setMeeting] = useState({ ...MEETING, status: "failed" });
      changeRecord = (change) => setMeeting((current) => ({ ...current, ...change }));
      return (
        <MemoryRouter>
          <detail.MeetingDetailPage meeting={meeting} services={services(async () => {})} slots={{ ...EMPTY_SLOTS, AskBox: TypingBox }} userId={ADA.id} />
        </MemoryRouter>
      );
    }
    function TypingBox() {
      const [text, setText] = useState("");
      return <input aria-label="Ask about this meeting" value={text} onChange={(event) => setText(event.target.value)} />;
    }
    render(<Host />);
    const box = () => screen.getByLabelText("Ask about this meeting") as HTMLInputElement;
    fireEvent.change(await screen.findByLabelText("Ask about this meeting", undefined, { timeout: 10_000 }), { target: { value: "What did we agree?" } });
    for (const change of [{ title: "Pricing sync v2" }, { metadata: { visibility: "workspace" } }]) {
      act(() => changeRecord(change));
      // No spinner in between: the page, and the box with its text, stay.
      expect(box().value).toBe("What did we agree?");
    }
    await waitFor(() => expect(screen.getByTitle("Rename meeting").textContent).toBe("Pricing sync v2"));
    expect(box().value).toBe("What did we agree?");
  });

  it.each(["VisibilityToggle", "RecordedBy", "AskBox", "AskDrawer"] as const)("%s throwing takes only its own place, not the page", async (slot) => {
    const Broken = () => {
      throw new TypeError("Cannot read properties of undefined (reading 'length')");
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <MemoryRouter>
        {/* Seen by someone who is not the owner, so that "Recorded by" shows too. */}
        <detail.MeetingDetailPage meeting={MEETING} services={services(async () => {})} slots={{ ...EMPTY_SLOTS, [slot]: Broken }} userId="someone-else" />
      </MemoryRouter>,
    );
    await screen.findByText("Agreed.", undefined, { timeout: 10_000 });
    expect(screen.getByTestId("action-items-card")).toBeTruthy();
  });

  it("a side panel that throws takes only its own place, not the page", async () => {
    const Broken = () => {
      throw new TypeError("Cannot read properties of null (reading 'description')");
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    show(MEETING, async () => {}, { Crm: Broken, PeopleAndCompanies: () => <p>People panel</p> });
    await screen.findByText("Agreed.", undefined, { timeout: 10_000 });
    expect(screen.getByText("People panel")).toBeTruthy();
    expect(document.querySelector('[data-panel-failed="crm"]')).not.toBeNull();
  });
});

describe("the review page's reads, each in its own part", () => {
  const DOWN = { status: 500, code: "XX000", message: "the database is down", methods: ["GET"] };
  const ITEM = { id: "i1", meeting_id: MEETING.id, title: "Send the deck", action_type: "task", priority: "low", state: null, created_at: "2026-12-16T10:00:00Z" };

  it.each([
    {
      table: "transcripts",
      failure: "Couldn't load the transcript",
      empty: ["Transcript not available"],
      kept: ["Agreed.", "Ask box"],
      afterRetry: "Full transcript available",
    },
    {
      table: "summaries",
      failure: "Couldn't load the summary",
      empty: ["Summary will appear once it's generated"],
      kept: ["Full transcript available", "Send the deck"],
      afterRetry: "Agreed.",
    },
    {
      table: "action_items",
      failure: "Couldn't load action items",
      empty: ["Action items will appear here once"],
      kept: ["Agreed.", "Full transcript available"],
      afterRetry: "Send the deck",
    },
  ])("a failed $table read shows there with a retry while the rest shows what it read", async ({ table, failure, empty, kept, afterRetry }) => {
    standIn.db.insert("action_items", { kind: "service" }, [ITEM]);
    standIn.scriptFunction("summarize-meeting", { status: 500, json: { error: { message: "should not be asked" } } });
    standIn.db.failTable(table, DOWN);
    show(MEETING, async () => {}, { AskBox: () => <p>Ask box</p> });
    await waitFor(() => expect(document.body.textContent).toContain(failure), { timeout: 10_000 });
    const shown = document.body.textContent ?? "";
    expect(shown).toContain("the database is down");
    for (const text of kept) expect(shown).toContain(text);
    for (const text of empty) expect(shown).not.toContain(text);
    // Nothing is generated over a summary or a transcript that could not be read.
    expect(standIn.functions.calls.map((call) => call.name)).not.toContain("summarize-meeting");

    standIn.db.failTable(table, null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(document.body.textContent).toContain(afterRetry), { timeout: 10_000 });
    expect(document.body.textContent).not.toContain(failure);
  });

  it("a reload that read no summary before one was generated leaves the generated one shown", async () => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      ownerColumns: { meetings: "owner_id" },
      tables: { meetings: [MEETING], transcripts: [{ id: "t1", meeting_id: MEETING.id, chunk_index: 0, start_ms: 0, text: "Hi.", source: "mic" }] },
    });
    await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    const summary = { meeting_id: MEETING.id, summary_text: "We agreed on pricing.", decisions: [], open_questions: [], generated_at: "2026-12-16T10:00:00Z" };
    let generate!: () => void;
    const generated = new Promise<void>((resolve) => (generate = resolve));
    standIn.scriptFunction("summarize-meeting", async () => {
      await generated;
      standIn.db.insert("summaries", { kind: "service" }, [{ id: "s1", ...summary }]);
      return { json: { summary } };
    });
    standIn.scriptFunction("embed-meeting-transcripts", { json: {} });
    let changeRecord!: (change: Partial<typeof MEETING>) => void;
    function Host() {
      const [meeting, setMeeting] = useState(MEETING);
      changeRecord = (change) => setMeeting((current) => ({ ...current, ...change }));
      return (
        <MemoryRouter>
          <detail.MeetingDetailPage meeting={meeting} services={services(async () => {})} slots={EMPTY_SLOTS} userId={ADA.id} />
        </MemoryRouter>
      );
    }
    render(<Host />);
    await screen.findByText("Generating summary + action items…", undefined, { timeout: 10_000 });
    // The record changes while the summary is generated: the page reads again, and the
    // summary read (no summary yet) answers only after the generation did.
    const answers = holdAnswers();
    try {
      answers.hold((url) => url.includes("/rest/v1/summaries"));
      act(() => changeRecord({ title: "Pricing sync v2" }));
      await waitFor(() => expect(answers.count()).toBe(1));
      answers.hold(null);
      generate();
      await screen.findByText("We agreed on pricing.", undefined, { timeout: 10_000 });
      await act(async () => {
        answers.release();
        await new Promise((resolve) => setTimeout(resolve, 200));
      });
    } finally {
      answers.restore();
    }
    expect(screen.getByText("We agreed on pricing.")).toBeTruthy();
    expect(screen.queryByText("Summary will appear once it's generated for this meeting.")).toBeNull();
  });
});

describe("scheduling a follow-up", () => {
  it.each([
    ["leaves empty notes and no attendees out of the request", "   ", "", {}],
    ["sends the notes and attendees there are", " Agenda ", "bob@x.io; ana@x.io,, ", { notes: "Agenda", attendees: ["bob@x.io", "ana@x.io"] }],
  ])("%s", async (_, notes, attendees, sent) => {
    const bodies: Record<string, unknown>[] = [];
    standIn.scriptFunction("gcal-create-event", (call) => {
      bodies.push(call.body as Record<string, unknown>);
      return { json: { html_link: null, google_event_id: "g1" } };
    });
    render(
      <MemoryRouter>
        <detail.ScheduleFollowUpDialog
          open
          onOpenChange={() => {}}
          meetingId={MEETING.id}
          defaultTitle="Follow-up: Pricing sync"
          defaultNotes="Recap"
          services={{
            listCalendarConnections: async () => [{ provider: "google", email: "ada@gmail.com", scopes: ["calendar.events"] }],
            canWriteCalendar: () => true,
            createExternalEvent: calendar.createExternalEvent,
            isNotConnectedError: () => false,
          }}
        />
      </MemoryRouter>,
    );
    await screen.findByText(/Creating on ada@gmail.com/, undefined, { timeout: 10_000 });
    fireEvent.change(screen.getByLabelText("Notes (optional)"), { target: { value: notes } });
    fireEvent.change(screen.getByLabelText("Attendees (optional)"), { target: { value: attendees } });
    fireEvent.click(screen.getByRole("button", { name: "Create event" }));
    await waitFor(() => expect(bodies).toHaveLength(1), { timeout: 10_000 });
    expect(bodies[0]).toEqual({
      title: "Follow-up: Pricing sync",
      starts_at: expect.any(String),
      ends_at: expect.any(String),
      meeting_id: MEETING.id,
      send_invites: false,
      ...sent,
    });
  });
});
