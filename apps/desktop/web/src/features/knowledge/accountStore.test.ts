// The accounts list of the active workspace, against the stand-in under the local backend's
// own access rules, through the real backend client: a team's accounts are every member's,
// a personal workspace and no workspace show the user's own, an outsider reads nothing of
// the team, and only an account's owner changes it.
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { LOCAL_SCHEMA } from "../../../../../local-backend/src/local/schema";
import { useStandIn } from "../../../tests/unit/standin";

const PASSWORD = "correct horse battery";
const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000acc01", email: "ada@example.com", password: PASSWORD };
const BEN = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000acc02", email: "ben@example.com", password: PASSWORD };
const CY = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000acc03", email: "cy@example.com", password: PASSWORD };

const service = { kind: "service" } as const;
const as = (user: { id: string }) => ({ kind: "user", userId: user.id }) as const;
const account = (id: string, owner: { id: string }, workspace_id: string, updated_at = "2026-03-01T00:00:00Z") => ({
  id,
  owner_id: owner.id,
  workspace_id,
  name: id,
  updated_at,
});

let standIn: BackendStandIn;
let accounts: typeof import("./accountStore");
let workspaces: typeof import("../workspaces");
let auth: typeof import("../../stores/authStore");
let backend: typeof import("../../backend/client");

const store = () => accounts.useAccountStore.getState();
const listed = () => store().accounts.map((row) => row.id);
const activate = (workspaceId: string | null) => workspaces.useWorkspaceStore.setState({ activeWorkspaceId: workspaceId });

async function until(condition: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 500 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  if (!condition()) throw new Error(`timed out waiting for ${what}`);
}

/** Every change sent before this one has reached the page once this marker, seen there, has. */
async function realtimeSettled(workspaceId: string): Promise<void> {
  const marker = `marker-${crypto.randomUUID()}`;
  standIn.db.insert("accounts", service, [account(marker, BEN, workspaceId)]);
  await until(() => listed().includes(marker), "the marker account");
  standIn.db.delete("accounts", service, (row) => row.id === marker);
  await until(() => !listed().includes(marker), "the marker's removal");
}

async function signInAs(user: { email: string; password: string }): Promise<void> {
  expect((await auth.useAuthStore.getState().signIn(user)).ok).toBe(true);
}

beforeAll(async () => {
  standIn = await useStandIn();
  accounts = await import("./accountStore");
  workspaces = await import("../workspaces");
  auth = await import("../../stores/authStore");
  backend = await import("../../backend/client");
  await auth.useAuthStore.getState().init();
}, 30_000);

beforeEach(() => {
  store().clear();
  activate(null);
  workspaces.useWorkspaceStore.setState({ workspaces: [] });
  // Ada's team has Ben as a member; Cy is in neither.
  standIn.reset({
    ...LOCAL_SCHEMA,
    users: [ADA, BEN, CY],
    tables: {
      workspaces: [
        { id: "team", name: "Team", owner_id: ADA.id },
        { id: "ada-home", name: "Personal", owner_id: ADA.id },
        { id: "ben-home", name: "Personal", owner_id: BEN.id },
        { id: "cy-home", name: "Personal", owner_id: CY.id },
      ],
      workspace_members: [
        { workspace_id: "team", user_id: ADA.id, role: "owner" },
        { workspace_id: "team", user_id: BEN.id, role: "member" },
        { workspace_id: "ada-home", user_id: ADA.id, role: "owner" },
        { workspace_id: "ben-home", user_id: BEN.id, role: "owner" },
        { workspace_id: "cy-home", user_id: CY.id, role: "owner" },
      ],
      accounts: [
        account("ada-in-team", ADA, "team", "2026-03-01T00:00:00Z"),
        account("ben-in-team", BEN, "team", "2026-03-02T00:00:00Z"),
        account("ada-at-home", ADA, "ada-home"),
        account("ben-at-home", BEN, "ben-home", "2026-03-03T00:00:00Z"),
        account("cy-at-home", CY, "cy-home"),
      ],
    },
  });
});

describe("AccountStore in a team workspace", () => {
  it("lists every member's accounts of the active team, and only the user's own elsewhere", async () => {
    await signInAs(BEN);
    const cases: Array<[string | null, string[]]> = [
      [null, ["ben-at-home", "ben-in-team"]],
      ["team", ["ben-in-team", "ada-in-team"]],
      ["ben-home", ["ben-at-home"]],
    ];
    for (const [workspaceId, expected] of cases) {
      activate(workspaceId);
      await store().load(BEN.id);
      expect({ workspaceId, listed: listed(), error: store().lastError }).toEqual({ workspaceId, listed: expected, error: null });
    }
  });

  it("keeps the team's list live with a teammate's new account, on the workspace it loaded last", async () => {
    await signInAs(BEN);
    activate("team");
    await store().load(BEN.id);
    const stop = store().subscribe(BEN.id);
    try {
      await until(() => backend.BackendClient.getChannels().some((channel) => channel.state === "joined"), "the channel");
      standIn.db.insert("accounts", as(ADA), [account("ada-elsewhere", ADA, "ada-home", "2026-04-01T00:00:00Z")]);
      standIn.db.insert("accounts", as(ADA), [account("ada-new-in-team", ADA, "team", "2026-04-01T00:00:00Z")]);
      await until(() => listed().includes("ada-new-in-team"), "the teammate's account");
      await realtimeSettled("team");
      expect(listed()).toEqual(["ada-new-in-team", "ben-in-team", "ada-in-team"]);

      // Another workspace becomes active: the list and its channel move there.
      activate("ben-home");
      await store().load();
      await until(() => backend.BackendClient.getChannels().some((channel) => channel.subTopic === "accounts:ben-home" && channel.state === "joined"), "the new channel");
      standIn.db.insert("accounts", as(ADA), [account("ada-later-in-team", ADA, "team")]);
      await realtimeSettled("ben-home");
      expect(listed()).toEqual(["ben-at-home"]);
      expect(backend.BackendClient.getChannels().map((channel) => channel.subTopic)).toEqual(["accounts:ben-home"]);
    } finally {
      stop();
    }
  });

  it("shows an outsider nothing of the team, and lets only the owner change an account", async () => {
    await signInAs(CY);
    activate("team");
    await store().load(CY.id);
    expect(listed()).toEqual([]);
    const everything = await backend.BackendClient.from("accounts").select("id");
    expect(everything.data).toEqual([{ id: "cy-at-home" }]);

    await signInAs(BEN);
    await store().load(BEN.id);
    expect(await store().updateNotes("ada-in-team", "Ben was here")).toBe(false);
    const takeover = await backend.BackendClient.from("accounts")
      .upsert({ id: "ada-in-team", owner_id: BEN.id, name: "Mine now" }, { onConflict: "id" })
      .select("*");
    expect(takeover.error?.code).toBe("42501");
    // The store does not report a deletion the backend refused, and keeps listing the account.
    expect(await store().remove("ada-in-team")).toBe(false);
    expect(store().lastError).toBe("Only the account's owner can delete it.");
    expect(listed()).toContain("ada-in-team");
    const [stored] = standIn.db.select("accounts", service, (row) => row.id === "ada-in-team");
    expect(stored).toMatchObject({ owner_id: ADA.id, name: "ada-in-team" });
    expect(stored.notes).toBeUndefined();
  });

  it("creates an account in the active team, where it stays listed, and refuses a name the user gave an account elsewhere", async () => {
    await signInAs(BEN);
    activate("team");
    await store().load(BEN.id);
    const created = await store().upsertByName("  Globex ");
    expect(created).toMatchObject({ name: "Globex", owner_id: BEN.id, workspace_id: "team" });
    await store().load(BEN.id);
    expect(listed()).toContain(created.id);

    // The name is the user's already, in their personal workspace: it is not moved into the
    // team, and not used in it either (the team could not see the account it tags).
    workspaces.useWorkspaceStore.setState({
      workspaces: [
        { id: "ben-home", name: "Personal", owner_id: BEN.id, my_role: "owner", created_at: "2026-01-01T00:00:00Z" },
        { id: "team", name: "Team", owner_id: ADA.id, my_role: "member", created_at: "2026-02-01T00:00:00Z" },
      ],
    });
    await expect(store().upsertByName("ben-at-home")).rejects.toThrow(
      "“ben-at-home” is the name of one of your personal accounts. Pick another name for this workspace's account.",
    );
    expect(listed()).not.toContain("ben-at-home");
    const [stored] = standIn.db.select("accounts", service, (row) => row.id === "ben-at-home");
    expect(stored.workspace_id).toBe("ben-home");
    // With the personal workspace active, the same name is that account.
    activate("ben-home");
    await store().load(BEN.id);
    expect(await store().upsertByName("ben-at-home")).toMatchObject({ id: "ben-at-home" });
  });
});
