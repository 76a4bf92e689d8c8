// The meeting detail page and the share store against the backend stand-in, through the
// real backend client: the summary is generated once, an accepted item is saved with its
// task, and a share travels from its owner to its recipient and back to revoked.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "6a1c0000-0000-4000-8000-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const BOB = { id: "6a1c0000-0000-4000-8000-0000000000b2", email: "bob@example.com", password: "another horse battery" };
const MEETING = {
  id: "6a1c0000-0000-4000-8000-00000000aaaa",
  owner_id: ADA.id,
  title: "Untitled",
  status: "completed",
  kind: "meeting",
  created_at: "2026-12-16T09:00:00Z",
  duration_seconds: 1800,
  participants: [{ name: "Jordan Lee", email: "jordan@x.io" }, { name: "Dan Smith", email: "dan@x.io" }],
  metadata: {},
};
const service = { kind: "service" } as const;

let standIn: BackendStandIn;
let backend: typeof import("../../src/backend/client");
let detail: typeof import("../../src/features/meeting-detail");
let sharing: typeof import("../../src/features/sharing");

function seed() {
  standIn.reset({
    anyTable: true,
    users: [ADA, BOB],
    ownerColumns: { meetings: "owner_id" },
    tables: {
      meetings: [MEETING],
      profiles: [{ id: ADA.id, email: ADA.email }, { id: BOB.id, email: BOB.email }],
      transcripts: [
        { id: "t1", meeting_id: MEETING.id, chunk_index: 0, start_ms: 0, text: "Let's talk pricing.", source: "mic", speaker_label: "You" },
        { id: "t2", meeting_id: MEETING.id, chunk_index: 1, start_ms: 4000, text: "Dan will send the deck.", source: "system", speaker_label: "Other" },
      ],
    },
  });
}

const signIn = (who: typeof ADA) => backend.BackendClient.auth.signInWithPassword({ email: who.email, password: who.password });

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../src/backend/client");
  detail = await import("../../src/features/meeting-detail");
  sharing = await import("../../src/features/sharing");
  // Loading the pages' modules takes a while on a busy machine.
}, 60_000);

beforeEach(async () => {
  seed();
  await backend.BackendClient.auth.signOut();
});

afterEach(cleanup);

describe("meeting detail page", () => {
  it("generates the summary once, shows its items and saves an accepted one with its task", async () => {
    standIn.scriptFunction("summarize-meeting", () => {
      const now = new Date().toISOString();
      const summary = { meeting_id: MEETING.id, summary_text: "We agreed on pricing.", decisions: ["Tiered plan"], open_questions: [], generated_at: now };
      standIn.db.insert("summaries", service, [{ id: "s1", ...summary }]);
      standIn.db.insert("action_items", service, [
        { id: "i1", meeting_id: MEETING.id, title: "Send the deck", action_type: "task", priority: "high", proposed_due_at: "2026-12-18", state: null, created_at: "2026-12-16T10:00:00Z" },
        { id: "i2", meeting_id: MEETING.id, title: "Thank Dan", action_type: "email", recipient_name: "Dan", priority: "low", state: null, created_at: "2026-12-16T10:00:01Z" },
      ]);
      return { json: { summary, meeting_title: "Pricing sync" } };
    });
    standIn.scriptFunction("embed-meeting-transcripts", { json: {} });
    await signIn(ADA);

    const tasks: string[] = [];
    const events: Date[] = [];
    function Host() {
      // The store's record changes when the page renames the meeting, which reloads the page.
      const [meeting, setMeeting] = useState(MEETING);
      const services = {
        renameMeeting: async () => {},
        upsertMeeting: (m: typeof MEETING) => setMeeting({ ...m }),
        addTask: async (input: { title: string }) => (tasks.push(input.title), { id: "task-1" }),
        addEvent: async (input: { startsAt: Date }) => (events.push(input.startsAt), { id: "event-1" }),
        eventsOverlapping: () => [],
        listCalendarConnections: async () => [],
        canWriteCalendar: () => true,
        createExternalEvent: async () => ({ htmlLink: null }),
        isNotConnectedError: () => false,
      };
      const none = () => null;
      const slots = {
        Skills: none, Crm: none, PeopleAndCompanies: none, MeetingDocuments: none, VisibilityToggle: none,
        RecordedBy: none, AskBox: none, AskDrawer: none, DueDatePicker: none, openEmailComposer: () => {},
      };
      return <detail.MeetingDetailPage meeting={meeting} services={services as never} slots={slots} userId={ADA.id} />;
    }
    render(
      <MemoryRouter>
        <Host />
      </MemoryRouter>,
    );

    await screen.findByText("We agreed on pricing.");
    await screen.findByText("Send the deck");
    expect(screen.getAllByText("Pricing sync").length).toBeGreaterThan(0);
    expect(screen.getByText("Email to Dan")).toBeTruthy();
    expect(screen.getByText("0 accepted · 2 pending")).toBeTruthy();
    expect(screen.getByText(/2 chunks · 8 words · searchable/)).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(standIn.functions.calls.filter((c) => c.name === "summarize-meeting")).toHaveLength(1);

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Accept" })));
    await screen.findByText("1 accepted · 1 pending");
    await waitFor(() => expect(standIn.db.select("action_items", service, (r) => r.id === "i1")[0]).toMatchObject({ state: "accepted", task_id: "task-1" }));
    const saved = standIn.db.select("action_items", service, (r) => r.id === "i1")[0];
    expect(saved.proposed_due_at).toBe("2026-12-18T00:00:00.000Z");
    expect(tasks).toEqual(["Send the deck"]);
    // A date-only due date gets its block at nine on that day.
    expect(events).toEqual([new Date(2026, 11, 18, 9)]);
  });
});

describe("share store", () => {
  it("carries a share from its owner to its recipient, records the view, and revokes it", async () => {
    standIn.scriptFunction("share-create", (call) => {
      const body = call.body as Record<string, unknown>;
      const row = {
        id: "share-1", meeting_id: body.meeting_id, owner_id: call.userId, recipient_email: body.recipient_email, recipient_user_id: null,
        scope_summary: body.scope_summary, scope_transcript: body.scope_transcript, message: body.message, expires_at: body.expires_at,
        status: "sent", revoked_at: null, first_viewed_at: null, view_count: 0, created_at: new Date().toISOString(),
      };
      standIn.db.insert("meeting_shares", service, [row]);
      return { json: { share: row, email_sent: false, email_error: "mailer offline" } };
    });
    standIn.scriptFunction("share-mark-viewed", (call) => {
      const id = (call.body as { share_id: string }).share_id;
      standIn.db.update("meeting_shares", service, (r) => r.id === id, { first_viewed_at: new Date().toISOString(), view_count: 1, status: "first_viewed" });
      return { json: {} };
    });
    const store = sharing.useShareStore;

    await signIn(ADA);
    const created = await store.getState().createShare({
      meetingId: MEETING.id, recipientEmail: " Bob@Example.com ", scopeSummary: true, scopeTranscript: false, message: "  ", expiresAt: null,
    });
    expect(created).toMatchObject({ emailSent: false, emailError: "mailer offline", share: { recipient_email: "bob@example.com", message: null } });
    await store.getState().loadShares();
    expect([store.getState().outgoing.length, store.getState().incoming.length]).toEqual([1, 0]);

    store.getState().clear();
    await signIn(BOB);
    await store.getState().loadShares();
    expect(store.getState().incoming.map((s) => s.id)).toEqual(["share-1"]);
    render(<sharing.SharedBadge />);
    expect((await screen.findByTestId("shared-badge")).textContent).toBe("1");
    await act(() => store.getState().recordIncomingView("share-1"));
    expect(store.getState().incoming[0].view_count).toBe(1);
    expect(screen.queryByTestId("shared-badge")).toBeNull();

    await signIn(ADA);
    await store.getState().loadShares();
    await store.getState().revokeOutgoing("share-1");
    expect(store.getState().outgoing[0]).toMatchObject({ status: "revoked" });
    await expect(store.getState().revokeOutgoing("missing")).rejects.toThrow(/^Couldn't revoke: /);
  });

  it("names the function's own reason when a share cannot be created", async () => {
    standIn.scriptFunction("share-create", { status: 403, json: { error: { message: "You don't own this meeting" } } });
    await signIn(ADA);
    await expect(
      sharing.useShareStore.getState().createShare({ meetingId: MEETING.id, recipientEmail: "x@y.io", scopeSummary: true, scopeTranscript: true, expiresAt: null }),
    ).rejects.toThrow("Couldn't create share: You don't own this meeting");
  });
});
