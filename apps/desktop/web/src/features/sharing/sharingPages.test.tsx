// The transcript page and a shared meeting against the stand-in when reads fail: a failure
// is said as one, never shown as a missing meeting, an empty transcript or no summary.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigationType } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

const ME = { id: "6b0d0c3e-8d34-4c39-9d0b-0000000005a1", email: "reader@example.com", password: "a long enough password" };
const OWNER = "6b0d0c3e-8d34-4c39-9d0b-0000000005a2";
const SLOW = { timeout: 10_000 };

let standIn: BackendStandIn;
let sharing: typeof import(".");
let meetings: typeof import("../meetings");

beforeAll(async () => {
  standIn = await useStandIn({ users: [ME] });
  sharing = await import(".");
  meetings = await import("../meetings");
  const { useAuthStore } = await import("../../stores/authStore");
  await useAuthStore.getState().init();
  expect((await useAuthStore.getState().signIn({ email: ME.email, password: ME.password })).ok).toBe(true);
}, 30_000);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  meetings.useMeetingStore.getState().clear();
});

function seed(failing: string[]) {
  standIn.db.reset({
    users: [ME],
    anyTable: true,
    tables: {
      meetings: [{ id: "m1", owner_id: ME.id, title: "Pricing sync", status: "completed", created_at: "2026-03-01T09:00:00Z" }],
      transcripts: [{ id: "c1", meeting_id: "m1", chunk_index: 0, start_ms: 0, end_ms: 900, text: "Hello there", source: "mic", speaker_label: "You" }],
      summaries: [{ meeting_id: "m1", summary_text: "We agreed on pricing." }],
      meeting_shares: [
        { id: "s1", meeting_id: "m1", owner_id: OWNER, recipient_email: ME.email, scope_summary: true, scope_transcript: true, status: "accepted", view_count: 0, created_at: "2026-03-01T10:00:00Z" },
      ],
    },
    tableFailures: Object.fromEntries(failing.map((table) => [table, { code: "57014", message: "statement timeout", methods: ["GET"] }])),
  });
}

function ArrivedBy() {
  return <p>arrived by {useNavigationType()}</p>;
}

function open(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="meeting/:id/transcript" element={<sharing.TranscriptPage askAbout={() => undefined} />} />
        <Route path="shared/:id" element={<sharing.SharedMeetingPage />} />
        <Route path="shared" element={<sharing.SharedInboxPage meetingTitleOf={() => null} />} />
        <Route path="meeting/:id" element={<ArrivedBy />} />
      </Routes>
    </MemoryRouter>,
  );
}

describe("failed reads", () => {
  it("the transcript page says a failed meeting read is a failure, not a missing meeting, and reads again", async () => {
    seed(["meetings"]);
    open("/meeting/m1/transcript");
    await screen.findByText("Couldn't load this meeting", undefined, SLOW);
    expect(screen.getByText("statement timeout")).toBeTruthy();
    expect(screen.queryByText("Meeting not found.")).toBeNull();

    standIn.db.failTable("meetings", null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByText("Hello there", undefined, SLOW);
  });

  it("the transcript page says a failed transcript read is a failure, not an empty transcript", async () => {
    seed(["transcripts"]);
    open("/meeting/m1/transcript");
    await screen.findByText("Couldn't load the transcript: statement timeout", undefined, SLOW);
    expect(screen.queryByText("No transcripts captured for this meeting.")).toBeNull();
  });

  it("a shared meeting says its summary and transcript could not be read", async () => {
    seed(["summaries", "transcripts"]);
    open("/shared/s1");
    await screen.findByText("Couldn't load the summary: statement timeout", undefined, SLOW);
    expect(screen.getByText("Couldn't load the transcript: statement timeout")).toBeTruthy();
    expect(screen.queryByText(/hasn't generated a summary/)).toBeNull();
    expect(screen.queryByText("No transcript captured for this meeting.")).toBeNull();
  });
});

describe("the meeting behind the pages", () => {
  it("the transcript page takes its meeting from the meetings area, which keeps one it had to read", async () => {
    seed([]);
    // The store's record is the one shown (a rename the list just made), not a fresh read.
    meetings.useMeetingStore.getState().upsertMeeting({ id: "m1", owner_id: ME.id, title: "Pricing sync, renamed", status: "completed", kind: "meeting" } as never);
    open("/meeting/m1/transcript");
    await screen.findByRole("heading", { name: "Pricing sync, renamed" }, SLOW);
    cleanup();
    meetings.useMeetingStore.getState().clear();
    open("/meeting/m1/transcript");
    await screen.findByRole("heading", { name: "Pricing sync" }, SLOW);
    expect(meetings.useMeetingStore.getState().meetings.map((meeting) => meeting.id)).toEqual(["m1"]);
  });
});

describe("back from the transcript", () => {
  it("opened first, goes to its meeting in its own place in the history", async () => {
    seed([]);
    open("/meeting/m1/transcript");
    fireEvent.click(await screen.findByRole("button", { name: "Back" }, SLOW));
    expect(screen.getByText("arrived by REPLACE")).toBeTruthy();
  });
});

describe("share dialog", () => {
  it("offers the due-date picker's choices for the access expiry, a chosen day until 17:00", async () => {
    seed([]);
    const expiries: unknown[] = [];
    standIn.scriptFunction("share-create", (call) => {
      const body = call.body as Record<string, unknown>;
      expiries.push(body.expires_at);
      return { json: { share: { id: "s2", meeting_id: "m1", recipient_email: body.recipient_email, expires_at: body.expires_at, status: "sent" }, email_sent: true } };
    });
    render(<sharing.ShareDialog open onOpenChange={() => undefined} meetingId="m1" meetingTitle="Pricing sync" />);
    // Only the picking and the send's check of the expiry run on a fixed day: the session's
    // own clock stays real.
    vi.useFakeTimers({ toFake: ["Date"], now: new Date(2026, 2, 10, 9, 30) });
    fireEvent.click(screen.getByRole("button", { name: "Indefinite — until you revoke" }));
    fireEvent.click(screen.getByRole("button", { name: "Tomorrow" }));
    expect(screen.queryByRole("button", { name: "Indefinite — until you revoke" })).toBeNull();
    const recipients = screen.getByPlaceholderText(/@/);
    fireEvent.change(recipients, { target: { value: "bob@example.com" } });
    fireEvent.keyDown(recipients, { key: "Enter" });
    fireEvent.click(screen.getByRole("button", { name: "Send share" }));
    vi.useRealTimers();
    await waitFor(() => expect(expiries).toEqual([new Date(2026, 2, 11, 17, 0).toISOString()]), SLOW);
  });
});

describe("shared inbox", () => {
  it.each([
    ["the sender's address", "OWNER@example", 1],
    ["the personal message", "agenda", 1],
    ["the user's own address, which every incoming share carries", ME.email, 0],
  ])("a search by %s finds %i share", async (_, typed, found) => {
    seed([]);
    standIn.db.insert("profiles", { kind: "service" }, [{ id: OWNER, email: "owner@example.com" }]);
    standIn.db.update("meeting_shares", { kind: "service" }, () => true, { message: "The agenda for Monday" });
    open("/shared");
    await screen.findAllByTestId("inbox-row", undefined, SLOW);
    fireEvent.change(screen.getByPlaceholderText("Search by sender or message"), { target: { value: typed } });
    await waitFor(() => expect(screen.queryAllByTestId("inbox-row")).toHaveLength(found), SLOW);
  });
});
