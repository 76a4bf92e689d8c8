// A change of user against the backend stand-in through the real client and the real
// per-user lifecycle: Ada signs in and every store starts its work for her, with the answers
// held back; she signs out and Bea signs in; only then do Ada's answers arrive. No store may
// then hold anything of Ada's.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { holdAnswers, type HeldAnswers } from "./heldAnswers";
import { countEverySessionPastTheGates } from "./openGates";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000ada1", email: "ada@example.com", password: "correct horse battery" };
const BEA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000bea1", email: "bea@example.com", password: "correct horse battery" };
/** Every row of Ada's carries this mark, so that any trace of her in a store shows. */
const ADAS = "ada-only";
/** When Ada's reminder scan looks ahead from: her scheduled meeting starts three minutes later. */
const SCAN_AT = new Date("2026-03-02T09:00:00.000Z");

// Both users own the same kinds of rows; each sees only their own.
function rowsOf(user: typeof ADA, mark: string) {
  const soon = new Date(Date.now() + 86_400_000).toISOString();
  const later = new Date(Date.now() + 90_000_000).toISOString();
  const workspace = `${mark}-home`;
  return {
    workspaces: [{ id: workspace, name: `${mark} home`, owner_id: user.id, created_at: "2026-01-01T00:00:00Z" }],
    workspace_members: [{ workspace_id: workspace, user_id: user.id, role: "owner" }],
    meetings: [{ id: `${mark}-meeting`, owner_id: user.id, workspace_id: workspace, title: `${mark} meeting`, status: "completed", created_at: "2026-03-01T00:00:00Z" }] as Record<string, unknown>[],
    meeting_shares: [{ id: `${mark}-share`, owner_id: user.id, meeting_id: `${mark}-meeting`, recipient_email: `friend-of-${mark}@example.com`, status: "sent", created_at: "2026-03-01T00:00:00Z" }],
    tasks: [{ id: `${mark}-task`, owner_id: user.id, title: `${mark} task`, status: "open", created_at: "2026-03-01T00:00:00Z" }],
    calendar_events: [{ id: `${mark}-event`, owner_id: user.id, title: `${mark} event`, starts_at: soon, ends_at: later, source: "velmor", sync_state: "local_only", metadata: {}, deleted_at: null }],
    notifications: [{ id: `${mark}-note`, user_id: user.id, title: `${mark} note`, kind: "info", created_at: "2026-03-01T00:00:00Z", dismissed_at: null }],
    documents: [{ id: `${mark}-doc`, owner_id: user.id, workspace_id: workspace, name: `${mark}.pdf`, created_at: "2026-03-01T00:00:00Z" }],
    accounts: [{ id: `${mark}-account`, owner_id: user.id, workspace_id: workspace, name: `${mark} Co`, updated_at: "2026-03-01T00:00:00Z" }],
    integration_connections_public: [{ user_id: user.id, connector_id: `${mark}-crm` }],
    external_calendar_connections_public: [{ user_id: user.id, provider: `${mark}-calendar` }],
    profiles: [{ id: user.id, email: user.email, full_name: mark, onboarding_completed_at: "2026-01-01T00:00:00Z" }],
    summaries: [{ id: `${mark}-summary`, owner_id: user.id, meeting_id: `${mark}-meeting`, generated_at: "2026-03-01T01:00:00Z" }],
    brain_source_cursors: [] as Record<string, unknown>[],
  };
}

function seedBoth() {
  const ada = rowsOf(ADA, ADAS);
  ada.meetings.push({
    id: `${ADAS}-soon`,
    owner_id: ADA.id,
    workspace_id: `${ADAS}-home`,
    title: `${ADAS} standup`,
    status: "scheduled",
    starts_at: new Date(SCAN_AT.getTime() + 3 * 60_000).toISOString(),
    created_at: "2026-03-01T00:00:00Z",
  });
  const bea = rowsOf(BEA, "bea");
  const tables = Object.fromEntries(
    Object.keys(ada).map((table) => [table, [...ada[table as keyof typeof ada], ...bea[table as keyof typeof bea]]]),
  );
  return {
    tables,
    ownerColumns: {
      workspace_members: "user_id",
      meetings: "owner_id",
      meeting_shares: "owner_id",
      tasks: "owner_id",
      calendar_events: "owner_id",
      notifications: "user_id",
      documents: "owner_id",
      accounts: "owner_id",
      integration_connections_public: "user_id",
      external_calendar_connections_public: "user_id",
      profiles: "id",
      summaries: "owner_id",
      brain_source_cursors: "user_id",
    },
    memberAccess: { workspaces: [{ column: "id", members: "workspace_members", memberColumn: "workspace_id" }] },
    foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
    anyTable: true,
    users: [ADA, BEA],
    auth: { skipSecondStep: true },
    buckets: { documents: {} },
    rpc: { reap_stale_recordings: { json: null }, create_workspace: { json: `${ADAS}-team` } },
  };
}

type Stores = {
  auth: typeof import("../../src/stores/authStore");
  workspaces: typeof import("../../src/features/workspaces");
  meetings: typeof import("../../src/features/meetings");
  sharing: typeof import("../../src/features/sharing");
  tasks: typeof import("../../src/features/tasks");
  calendar: typeof import("../../src/features/calendar");
  notifications: typeof import("../../src/features/notifications");
  documents: typeof import("../../src/features/documents");
  knowledge: typeof import("../../src/features/knowledge");
  integrations: typeof import("../../src/features/integrations");
  assist: typeof import("../../src/features/assist");
  email: typeof import("../../src/features/email");
  tours: typeof import("../../src/features/tours");
  recording: typeof import("../../src/features/recording");
  toasts: typeof import("../../src/stores/toastStore");
};

let stores: Stores;
let standIn: BackendStandIn;
let functionCalls: () => { name: string; body: unknown }[];
/** Ada's team, asked for while her answers are held. */
let adasTeam: Promise<unknown>;
let answers: HeldAnswers;
/** Ada's sign-in on a connected-account card: the system browser answers when this is called. */
let finishAdasSignIn!: () => void;
/** Ada's upload from the library, and the documents it asked to open. */
let adasUpload: Promise<void>;
const opened: string[] = [];
/** Ada's two profile-fact changes, the second queued behind the first. */
let adasFactChanges: Promise<unknown>;
/** Ada's reminder scan. */
let adasScan: Promise<void>;
/** Every toast shown from the moment Ada's answers are let through. */
const toastsAfterTheChange: string[] = [];

/** The per-user stores, each read as the plain data it holds. */
const perUserStores: [string, () => unknown][] = [
  ["WorkspaceStore", () => stores.workspaces.useWorkspaceStore.getState()],
  ["MeetingStore", () => stores.meetings.useMeetingStore.getState()],
  ["ShareStore", () => stores.sharing.useShareStore.getState()],
  ["TaskStore", () => stores.tasks.useTaskStore.getState()],
  ["CalendarStore", () => stores.calendar.useCalendarStore.getState()],
  ["NotificationStore", () => stores.notifications.useNotificationStore.getState()],
  ["DocumentStore", () => stores.documents.useDocumentStore.getState()],
  ["AccountStore", () => stores.knowledge.useAccountStore.getState()],
  ["IntegrationStore", () => stores.integrations.useIntegrationStore.getState()],
  ["AskDrawerStore", () => stores.assist.useAskDrawerStore.getState()],
  ["AgentCommandStore", () => stores.assist.useAgentCommandStore.getState()],
  ["EmailDraftStore", () => stores.email.useEmailDraftStore.getState()],
  ["TourStore", () => stores.tours.useTourStore.getState()],
  ["NewRecordingStore", () => stores.recording.useNewRecordingStore.getState()],
];

const held = (text: string) => JSON.stringify(text);
const SETTLED = { timeout: 15_000, interval: 50 };

async function signIn(user: typeof ADA) {
  const result = await stores.auth.useAuthStore.getState().signIn(user);
  expect(result.ok).toBe(true);
  await vi.waitFor(() => expect(stores.auth.useAuthStore.getState().user?.id).toBe(user.id), SETTLED);
}

beforeAll(async () => {
  standIn = await useStandIn(seedBoth());
  standIn.functions.set("velmor-agent", { sse: [held("never shown")] });
  standIn.functions.set("command-to-intents", { json: { intents: [{ kind: "create_task", title: `${ADAS} task` }], summary: ADAS } });
  standIn.functions.set("calendar-sync", { json: { ok: true } });
  standIn.functions.set("brain-extract", { json: { ok: true } });
  standIn.functions.set("brain-synthesize", { json: { skipped: true } });
  standIn.functions.set("analyze-document", { json: { ok: true } });
  functionCalls = () => standIn.functions.calls;
  answers = holdAnswers();
  stores = {
    auth: await import("../../src/stores/authStore"),
    workspaces: await import("../../src/features/workspaces"),
    meetings: await import("../../src/features/meetings"),
    sharing: await import("../../src/features/sharing"),
    tasks: await import("../../src/features/tasks"),
    calendar: await import("../../src/features/calendar"),
    notifications: await import("../../src/features/notifications"),
    documents: await import("../../src/features/documents"),
    knowledge: await import("../../src/features/knowledge"),
    integrations: await import("../../src/features/integrations"),
    assist: await import("../../src/features/assist"),
    email: await import("../../src/features/email"),
    tours: await import("../../src/features/tours"),
    recording: await import("../../src/features/recording"),
    toasts: await import("../../src/stores/toastStore"),
  };
  const { useUserLifecycle } = await import("../../src/app/startup/useUserLifecycle");
  await countEverySessionPastTheGates();
  function Lifecycle() {
    useUserLifecycle();
    return null;
  }
  await stores.auth.useAuthStore.getState().init();
  render(
    <MemoryRouter>
      <Lifecycle />
    </MemoryRouter>,
  );

  // Ada's session: every answer the backend gives her is held back.
  answers.hold((url) => url.includes("/rest/v1/") || url.includes("/functions/v1/"));
  await signIn(ADA);
  stores.assist.useAskDrawerStore.getState().sendAndOpen(`${ADAS}: what did I promise?`);
  void stores.assist.useAgentCommandStore.getState().propose(`${ADAS}: remind me`);
  stores.email.useEmailDraftStore.getState().openDraft({ to: `friend-of-${ADAS}@example.com`, subject: `${ADAS} recap`, body: "Hi" });
  stores.tours.useTourStore.getState().start("main", ADA.id);
  const browser = new Promise<void>((resolve) => (finishAdasSignIn = resolve));
  stores.integrations.useAccountActionStore.getState().start("google", "connect", async (current) => {
    await browser;
    if (current()) stores.integrations.useAccountActionStore.getState().setOffer("google");
  });
  adasTeam = stores.workspaces.useWorkspaceStore.getState().createTeam(`${ADAS} team`).catch((error: unknown) => error);
  stores.recording.useNewRecordingStore.getState().open(`${ADAS} call`);
  const adasAccount = stores.knowledge.useAccountStore.getState().upsertByName(`${ADAS} Newco`).catch((error: unknown) => error);
  const { uploadIntoLibrary } = await import("../../src/features/documents/libraryUpload");
  adasUpload = uploadIntoLibrary(new File(["%PDF-1.4"], `${ADAS} secret plan.pdf`, { type: "application/pdf" }), false, (id) => opened.push(id));
  const { updateProfileFacts } = await import("../../src/features/knowledge/profileContextApi");
  const { setFact } = await import("../../src/features/knowledge/profileFacts");
  adasFactChanges = Promise.allSettled([
    updateProfileFacts((stored) => setFact(stored, "role", `${ADAS} role`)),
    updateProfileFacts((stored) => setFact(stored, "team", `${ADAS} team`)),
  ]);
  const { scanUpcomingMeetings } = await import("../../src/features/reminders/reminderScan");
  adasScan = scanUpcomingMeetings(SCAN_AT);
  // What a reminder of Ada's meeting leaves for the next focus of the window.
  localStorage.setItem("velmor:pendingMeetingNav", `${ADAS}-meeting`);
  await vi.waitFor(() => expect(answers.count()).toBeGreaterThanOrEqual(10), SETTLED);
  // The upload's first write, the first fact change's read and both reads of the scan went
  // out under Ada's session (the second fact change waits its turn behind the first).
  await vi.waitFor(() => {
    const requests = answers.requests();
    expect(requests.some((request) => request.startsWith("POST") && request.includes("/rest/v1/documents"))).toBe(true);
    expect(requests.some((request) => request.startsWith("POST") && request.includes("/rest/v1/accounts"))).toBe(true);
    expect(requests.some((request) => request.includes("/rest/v1/profiles?select=profile_facts"))).toBe(true);
    expect(requests.some((request) => request.includes("/rest/v1/meetings?select=id%2Ctitle%2Cstarts_at"))).toBe(true);
    expect(requests.some((request) => request.includes("/rest/v1/calendar_events?select=id%2Ctitle%2Cnotes"))).toBe(true);
  }, SETTLED);

  // Bea's session: her answers come at once.
  answers.hold(null);
  await stores.auth.useAuthStore.getState().signOut();
  await signIn(BEA);
  await vi.waitFor(() => {
    expect(stores.meetings.useMeetingStore.getState().meetings.map((meeting) => meeting.id)).toEqual(["bea-meeting"]);
    expect(stores.integrations.useIntegrationStore.getState().connectedIds).toEqual(["bea-crm", "bea-calendar"]);
    expect(stores.sharing.useShareStore.getState().outgoing.map((share) => share.id)).toEqual(["bea-share"]);
  }, SETTLED);

  // Ada's answers arrive last.
  stores.toasts.useToastStore.subscribe((state, previous) =>
    toastsAfterTheChange.push(...state.toasts.filter((toast) => !previous.toasts.includes(toast)).map((toast) => `${toast.title} ${toast.description ?? ""}`)),
  );
  answers.release();
  finishAdasSignIn();
  await Promise.all([adasTeam, adasUpload, adasFactChanges, adasScan, adasAccount]);
  await new Promise((resolve) => setTimeout(resolve, 500));
}, 90_000);

afterAll(() => {
  cleanup();
  answers.restore();
});

describe("a change of user", () => {
  it.each(perUserStores)("leaves nothing of the previous user's in %s", (_, state) => {
    const text = JSON.stringify(state());
    expect(text).not.toContain(ADAS);
    expect(text).not.toContain(ADA.id);
  });

  it("ends the previous user's sign-in on the account cards: nothing runs, no offer waits", () => {
    expect(stores.integrations.useAccountActionStore.getState()).toMatchObject({ running: {}, offer: null });
  });

  it("leaves a team the previous user was creating to its creator: the next user's active workspace stays their own", async () => {
    const { activeWorkspaceKey } = stores.workspaces;
    expect(stores.workspaces.useWorkspaceStore.getState().activeWorkspaceId).toBe("bea-home");
    expect(localStorage.getItem(activeWorkspaceKey(BEA.id))).toBe("bea-home");
  });

  it("sends none of the previous user's meetings to the knowledge warm-up, and warms up the next user's", async () => {
    await vi.waitFor(() => expect(functionCalls().some((call) => call.name === "brain-synthesize")).toBe(true), SETTLED);
    const extracted = functionCalls()
      .filter((call) => call.name === "brain-extract")
      .map((call) => (call.body as { meeting_id?: string }).meeting_id);
    expect(extracted).toEqual(["bea-meeting"]);
  });

  it("lands none of the previous user's upload: it is neither listed, announced nor opened", () => {
    expect(JSON.stringify(stores.documents.useDocumentStore.getState().documents)).not.toContain(ADAS);
    expect(toastsAfterTheChange.filter((toast) => toast.includes(ADAS))).toEqual([]);
    expect(opened).toEqual([]);
  });

  it("writes none of the previous user's queued profile-fact changes to the next user's profile", () => {
    expect(JSON.stringify(standIn.db.rows("profiles").find((row) => row.id === BEA.id))).not.toContain(ADAS);
  });

  it("raises no reminder of the previous user's: no banner counted as shown, no meeting to open at the next focus", () => {
    expect(localStorage.getItem(`velmor:notified:plain:meeting:${ADAS}-soon`)).toBeNull();
    expect(localStorage.getItem("velmor:pendingMeetingNav")).toBeNull();
  });

  it("shows the next user no toast about the previous user's work", () => {
    expect(toastsAfterTheChange.filter((toast) => toast.includes(ADAS))).toEqual([]);
  });

  it("keeps no storage key of the previous user's that the next one reads: each is the device's or named by its user", async () => {
    const { isDeviceWideKey } = await import("../../src/lib/storage");
    const { takePendingMeetingNav } = await import("../../src/features/reminders/reminderScan");
    expect(takePendingMeetingNav()).toBeNull();
    const keys = Object.keys(localStorage);
    expect(keys.filter((key) => !isDeviceWideKey(key) && !key.endsWith(`.${ADA.id}`) && !key.endsWith(`.${BEA.id}`))).toEqual([]);
  });
});

describe("a workspace switch", () => {
  it("lands none of an upload started in the previous workspace: it is neither listed, announced nor opened in the next one", async () => {
    const { uploadIntoLibrary } = await import("../../src/features/documents/libraryUpload");
    const openedHere: string[] = [];
    const toastsBefore = toastsAfterTheChange.length;
    // The library lists the active workspace's documents, as the application connects it.
    stores.documents.setDocumentWorkspaceSource(() => stores.workspaces.useWorkspaceStore.getState().activeWorkspaceId);
    // Bea uploads in her own workspace; its analysis answers once she is in another.
    answers.hold((url) => url.includes("/functions/v1/analyze-document"));
    const upload = uploadIntoLibrary(new File(["%PDF-1.4"], "home plan.pdf", { type: "application/pdf" }), false, (id) => openedHere.push(id));
    await vi.waitFor(() => expect(answers.requests().some((request) => request.includes("analyze-document"))).toBe(true), SETTLED);
    answers.hold(null);
    stores.workspaces.useWorkspaceStore.getState().setActive("bea-team");
    await vi.waitFor(() => expect(stores.documents.useDocumentStore.getState().loaded).toBe(true), SETTLED);

    answers.release();
    await upload;
    expect(stores.documents.useDocumentStore.getState().documents.map((document) => document.name)).not.toContain("home plan");
    expect(toastsAfterTheChange.slice(toastsBefore)).toEqual([]);
    expect(openedHere).toEqual([]);
    stores.workspaces.useWorkspaceStore.getState().setActive("bea-home");
    stores.documents.setDocumentWorkspaceSource(null);
  });
});

describe("team work under way at a change of user", () => {
  it("sends no further invitation and announces no team in the next user's session", async () => {
    const { InviteCard } = await import("../../src/features/workspaces/InviteCard");
    const { TeamSwitcher } = await import("../../src/features/workspaces/TeamSwitcher");
    const toastsBefore = toastsAfterTheChange.length;
    standIn.functions.set("workspace-invite-create", { json: { email_sent: true } });
    const bea = { id: "bea-home", name: "bea home", owner_id: BEA.id, my_role: "owner" as const };
    render(
      <MemoryRouter>
        <InviteCard workspace={bea} onInvited={() => {}} />
        <TeamSwitcher />
      </MemoryRouter>,
    );
    // Bea sends three invitations and creates a team; the answers wait.
    answers.hold((url) => url.includes("/functions/v1/workspace-invite-create") || url.includes("/rest/v1/rpc/create_workspace"));
    const addresses = "one@example.com, two@example.com, three@example.com";
    fireEvent.paste(screen.getByLabelText("Email addresses"), { clipboardData: { getData: () => addresses } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send 3 invites" })));
    await act(async () => fireEvent.click(await screen.findByRole("button", { name: /Create \/ join team/ }, SETTLED)));
    fireEvent.change(await screen.findByLabelText("Team name", {}, SETTLED), { target: { value: "Bea's crew" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Create team" })));
    await vi.waitFor(() => expect(answers.count()).toBe(2), SETTLED);

    answers.hold(null);
    await stores.auth.useAuthStore.getState().signOut();
    await signIn(ADA);
    answers.release();
    // Both have ended once their buttons are enabled again (the team's dialog hides the rest).
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: "Creating…" })).toBeNull(), SETTLED);
    const send = () => screen.getByRole("button", { name: "Send 3 invites", hidden: true });
    await vi.waitFor(() => expect(send().hasAttribute("disabled")).toBe(false), SETTLED);

    const invitesSent = standIn.functions.calls.filter((call) => call.name === "workspace-invite-create");
    expect(invitesSent.map((call) => call.userId)).toEqual([BEA.id]);
    expect(toastsAfterTheChange.slice(toastsBefore).filter((toast) => /invite|Team created/.test(toast))).toEqual([]);
  });
});
