// WorkspaceStore and the scoping it drives, against the stand-in through the real client.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";
import { installFakeShell } from "../recording/testing/fakeShell";
import type { Workspace } from "./types";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const PASSWORD = "correct horse battery";
const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0a0", email: "ada@example.com", password: PASSWORD };
const BEN = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000b0b0", email: "ben@example.com", password: PASSWORD };

const ws = (id: string, my_role: string, created_at?: string): Workspace => ({ id, name: id, owner_id: "x", my_role, created_at });

let standIn: BackendStandIn;
let store: typeof import("./workspaceStore");
let auth: typeof import("../../stores/authStore");
let scope: typeof import("../../app/workspaceScope");
let meetings: typeof import("../meetings");
let accounts: typeof import("../knowledge");
let documents: typeof import("../documents");

function seed() {
  const workspace = (id: string, owner: string, created_at: string, extra: Record<string, unknown> = {}) => ({
    id,
    name: id,
    owner_id: owner,
    created_at,
    ...extra,
  });
  standIn.reset({
    tables: {
      // Ada owns a personal and a team workspace (the team made later) and was invited into Ben's.
      workspaces: [
        workspace("ada-team", ADA.id, "2026-02-01T00:00:00Z", { default_meeting_visibility: "workspace" }),
        workspace("ada-home", ADA.id, "2026-01-01T00:00:00Z"),
        workspace("ben-home", BEN.id, "2026-01-03T00:00:00Z"),
      ],
      workspace_members: [
        { workspace_id: "ada-team", user_id: ADA.id, role: "owner" },
        { workspace_id: "ada-home", user_id: ADA.id, role: "owner" },
        { workspace_id: "ben-home", user_id: BEN.id, role: "owner" },
        { workspace_id: "ada-team", user_id: BEN.id, role: "member" },
      ],
      meetings: [
        { id: "m-home", owner_id: ADA.id, workspace_id: "ada-home", title: "home", created_at: "2026-03-01T00:00:00Z" },
        { id: "m-team", owner_id: ADA.id, workspace_id: "ada-team", title: "team", created_at: "2026-03-02T00:00:00Z" },
      ],
      accounts: [
        { id: "a-home", owner_id: ADA.id, workspace_id: "ada-home", name: "Home Co", updated_at: "2026-03-01T00:00:00Z" },
        { id: "a-team", owner_id: ADA.id, workspace_id: "ada-team", name: "Team Co", updated_at: "2026-03-01T00:00:00Z" },
        { id: "a-team-ben", owner_id: BEN.id, workspace_id: "ada-team", name: "Ben Co", updated_at: "2026-02-01T00:00:00Z" },
      ],
      documents: [
        { id: "d-home", owner_id: ADA.id, workspace_id: "ada-home", name: "home.pdf" },
        { id: "d-team", owner_id: ADA.id, workspace_id: "ada-team", name: "team.pdf" },
      ],
    },
    ownerColumns: { workspace_members: "user_id", meetings: "owner_id", accounts: "owner_id", documents: "owner_id" },
    memberAccess: { accounts: [{ column: "workspace_id", members: "workspace_members", memberColumn: "workspace_id" }] },
    foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
    users: [
      { id: ADA.id, email: ADA.email, password: PASSWORD },
      { id: BEN.id, email: BEN.email, password: PASSWORD },
    ],
    rpc: { reap_stale_recordings: { json: null }, brain_merge_member_into_workspace: { json: null } },
  });
}

async function signInAs(user: { email: string; password: string }) {
  const result = await auth.useAuthStore.getState().signIn(user);
  expect(result.ok).toBe(true);
}

const state = () => store.useWorkspaceStore.getState();
// Waiting on backend calls: generous on a loaded machine.
const SETTLED = { timeout: 10_000 };

beforeAll(async () => {
  standIn = await useStandIn();
  installFakeShell("main", { current_session_meeting_id: () => null });
  store = await import("./workspaceStore");
  auth = await import("../../stores/authStore");
  scope = await import("../../app/workspaceScope");
  // The stores read the active workspace through the seams the application connects.
  (await import("../../app/seams")).connectSeams();
  meetings = await import("../meetings");
  accounts = await import("../knowledge");
  documents = await import("../documents");
  await auth.useAuthStore.getState().init();
});

beforeEach(async () => {
  seed();
  localStorage.clear();
  state().reset();
  await signInAs(ADA);
});

describe("personalWorkspaceRule", () => {
  it.each([
    ["the earlier of two owned, wherever listed", [ws("b", "owner", "2026-02"), ws("a", "owner", "2026-01")], "a"],
    ["an owned one, not an earlier team the user only joined", [ws("t", "member", "2025"), ws("o", "owner", "2026")], "o"],
    ["the first listed when the user owns none", [ws("t1", "admin", "2026"), ws("t2", "member", "2025")], "t1"],
    ["one with a creation time over one without", [ws("n", "owner"), ws("d", "owner", "2026")], "d"],
    ["the earlier listed among equal times", [ws("x", "owner", "2026"), ws("y", "owner", "2026")], "x"],
    ["the earlier listed when none has a time", [ws("x", "owner"), ws("y", "owner")], "x"],
    ["nothing for an empty list", [], null],
  ])("picks %s", (_name, list, expected) => {
    expect(store.personalWorkspaceRule(list)).toBe(expected);
  });

  it("tells the teams and the lens from it", () => {
    const listed = { workspaces: [ws("team", "owner", "2026-02"), ws("home", "owner", "2026-01"), ws("joined", "member")] };
    expect(store.teamsOf({ ...listed, activeWorkspaceId: "home" }).map((w) => w.id)).toEqual(["team", "joined"]);
    expect(store.lensOf({ ...listed, activeWorkspaceId: "home" })).toBe("me");
    expect(store.lensOf({ ...listed, activeWorkspaceId: "team" })).toBe("team");
    expect(store.lensOf({ ...listed, activeWorkspaceId: null })).toBe("me");
  });
});

describe("WorkspaceStore", () => {
  it("activates the personal workspace, forgets the shared legacy key and remembers the choice per user", async () => {
    localStorage.setItem("velmor.activeWorkspaceId", "ada-team");
    await state().load();
    expect(state()).toMatchObject({ loaded: true, currentUserId: ADA.id, activeWorkspaceId: "ada-home" });
    expect(state().workspaces.map((w) => [w.id, w.my_role])).toEqual([
      ["ada-team", "owner"],
      ["ada-home", "owner"],
    ]);
    expect(localStorage.getItem("velmor.activeWorkspaceId")).toBeNull();
    expect(localStorage.getItem(`velmor.activeWorkspaceId.${ADA.id}`)).toBe("ada-home");

    state().setLens("team");
    expect(state().activeWorkspaceId).toBe("ada-team");
    expect(localStorage.getItem(`velmor.activeWorkspaceId.${ADA.id}`)).toBe("ada-team");
    // A second unforced load for the same user changes nothing; a forced one keeps the choice.
    await state().load();
    await state().load(true);
    expect(state().activeWorkspaceId).toBe("ada-team");
    state().setLens("me");
    expect(state().activeWorkspaceId).toBe("ada-home");
  });

  it("falls back to the personal workspace when the remembered one is gone, and overwrites it", async () => {
    localStorage.setItem(`velmor.activeWorkspaceId.${ADA.id}`, "deleted-team");
    await state().load();
    expect(state().activeWorkspaceId).toBe("ada-home");
    expect(localStorage.getItem(`velmor.activeWorkspaceId.${ADA.id}`)).toBe("ada-home");
  });

  it("keeps the previous list when listing fails, and is loaded without anyone signed in", async () => {
    await state().load();
    standIn.db.failTable("workspace_members", { code: "XX000", message: "down" });
    await state().load(true);
    expect(state()).toMatchObject({ loaded: true, activeWorkspaceId: "ada-home" });
    expect(state().workspaces).toHaveLength(2);
    standIn.db.failTable("workspace_members", null);

    await auth.useAuthStore.getState().signOut();
    await state().load(true);
    expect(state()).toMatchObject({ loaded: true, workspaces: [], activeWorkspaceId: null, currentUserId: null });
  });

  it("creates a team: made by the backend, listed, active, and the user's knowledge merged into it", async () => {
    await state().load();
    standIn.scriptProcedure("create_workspace", (call) => {
      const name = (call.body as { p_name: string }).p_name;
      standIn.db.insert("workspaces", { kind: "service" }, [{ id: "new-team", name, owner_id: ADA.id, created_at: "2026-04-01T00:00:00Z" }]);
      standIn.db.insert("workspace_members", { kind: "service" }, [{ workspace_id: "new-team", user_id: ADA.id, role: "owner" }]);
      return { json: { id: "new-team" } };
    });
    const created = await state().createTeam("  Field sales ");
    expect(created).toEqual({ id: "new-team", name: "Field sales", owner_id: ADA.id, my_role: "owner" });
    expect(state().activeWorkspaceId).toBe("new-team");
    expect(state().workspaces.map((w) => w.id)).toContain("new-team");
    await vi.waitFor(() =>
      expect(standIn.procedures.calls.find((c) => c.name === "brain_merge_member_into_workspace")?.body).toEqual({
        p_member: ADA.id,
        p_target_workspace: "new-team",
      }),
      SETTLED,
    );
    await expect(state().createTeam("   ")).rejects.toThrow("Workspace name can't be empty.");
  });
});

describe("the signed-in user's workspace scope", () => {
  it("resets and reloads for another user, never using the first user's remembered workspace", async () => {
    const context = { navigate: vi.fn() } as never;
    const stop = (await scope.workspaceScopeWork.start!(ADA.id, context)) as () => void;
    await vi.waitFor(() => expect(state().currentUserId).toBe(ADA.id), SETTLED);
    state().setActive("ada-team");

    // What the per-user lifecycle does when the auth state names another user.
    stop();
    await signInAs(BEN);
    scope.workspaceScopeWork.clear!();
    expect(state()).toMatchObject({ loaded: false, workspaces: [], activeWorkspaceId: null });
    const stopBen = (await scope.workspaceScopeWork.start!(BEN.id, context)) as () => void;
    await vi.waitFor(() => expect(state().currentUserId).toBe(BEN.id), SETTLED);
    expect(state().activeWorkspaceId).toBe("ben-home");
    expect(store.teamsOf(state()).map((w) => w.id)).toEqual(["ada-team"]);
    stopBen();
  });

  it("lists the meetings, accounts and documents of the active workspace and gives new meetings its defaults", async () => {
    const stop = (await scope.workspaceScopeWork.start!(ADA.id, { navigate: vi.fn() } as never)) as () => void;
    const meetingIds = () => meetings.useMeetingStore.getState().meetings.map((m) => m.id);
    const accountIds = () => accounts.useAccountStore.getState().accounts.map((a) => a.id);
    const documentIds = () => documents.useDocumentStore.getState().documents.map((d) => d.id);
    await vi.waitFor(() => expect(meetingIds()).toEqual(["m-home"]), SETTLED);
    await vi.waitFor(() => expect(accountIds()).toEqual(["a-home"]), SETTLED);
    await vi.waitFor(() => expect(documentIds()).toEqual(["d-home"]), SETTLED);

    state().setActive("ada-team");
    await vi.waitFor(() => expect(meetingIds()).toEqual(["m-team"]), SETTLED);
    await vi.waitFor(() => expect(accountIds()).toEqual(["a-team", "a-team-ben"]), SETTLED);
    await vi.waitFor(() => expect(documentIds()).toEqual(["d-team"]), SETTLED);
    const created = await meetings.useMeetingStore.getState().createMeeting({ title: "Stand-up" });
    expect(created).toMatchObject({ workspace_id: "ada-team", visibility: "workspace" });
    stop();
  });
});

// A switch to a workspace whose load fails: each store scoped to the workspace holds
// nothing of the previous one and tells of the failure.
describe("a workspace switch", () => {
  const scopedStores: [string, () => { rows: { id: string }[]; lastError: string | null }][] = [
    ["MeetingStore", () => ({ rows: meetings.useMeetingStore.getState().meetings, lastError: meetings.useMeetingStore.getState().lastError })],
    ["AccountStore", () => ({ rows: accounts.useAccountStore.getState().accounts, lastError: accounts.useAccountStore.getState().lastError })],
    ["DocumentStore", () => ({ rows: documents.useDocumentStore.getState().documents, lastError: documents.useDocumentStore.getState().lastError })],
  ];
  const failing = ["meetings", "accounts", "documents"];

  it.each(scopedStores)("drops the previous workspace's rows from %s at once and shows the new one's failure", async (_, read) => {
    const stop = (await scope.workspaceScopeWork.start!(ADA.id, { navigate: vi.fn() } as never)) as () => void;
    await vi.waitFor(() => expect(read().rows.map((row) => row.id)).toEqual([expect.stringContaining("home")]), SETTLED);
    for (const table of failing) standIn.db.failTable(table, { code: "XX000", message: "workspace unavailable" });
    state().setActive("ada-team");
    expect(read().rows).toEqual([]);
    await vi.waitFor(() => expect(read().lastError).toContain("workspace unavailable"), SETTLED);
    expect(read().rows).toEqual([]);
    for (const table of failing) standIn.db.failTable(table, null);
    stop();
  });
});
