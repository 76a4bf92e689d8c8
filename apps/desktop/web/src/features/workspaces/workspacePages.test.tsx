// The team pages against the local backend's own workspace rules (memberships, roles,
// invitations), through the real client: what each role may do, and the invitation page,
// which joins only when asked.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { answerFunction, answerProcedure } from "../../../../../local-backend/src/local/procedures";
import { LOCAL_SCHEMA } from "../../../../../local-backend/src/local/schema";
import { holdAnswers } from "../../../tests/unit/heldAnswers";
import { useStandIn } from "../../../tests/unit/standin";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const PASSWORD = "correct horse battery";
const person = (n: number, name: string, email: string) => ({ id: `0b7f4a4e-9a77-4a0f-8d5e-00000000c00${n}`, name, email });
const OWNER = person(1, "Olga Owner", "olga@example.com");
const ADMIN = person(2, "Abe Admin", "abe@example.com");
const MEMBER = person(3, "Mia Member", "mia@example.com");
const NEWCOMER = person(4, "Nat New", "nat@example.com");
const TEAM = "11111111-2222-4333-8444-555555555555";
// Finding what a page shows after its backend calls: generous on a loaded machine.
const LOADED = { timeout: 10_000 };
const NEXT_WEEK = new Date(Date.now() + 7 * 86_400_000).toISOString();

let standIn: BackendStandIn;
let workspaces: typeof import(".");
let views: typeof import("./views");
let auth: typeof import("../../stores/authStore");

beforeAll(async () => {
  standIn = await useStandIn();
  workspaces = await import(".");
  views = await import("./views");
  auth = await import("../../stores/authStore");
  await auth.useAuthStore.getState().init();
});

beforeEach(() => {
  const everyone = [OWNER, ADMIN, MEMBER, NEWCOMER];
  standIn.reset({
    ...LOCAL_SCHEMA,
    tables: {
      profiles: everyone.map((p) => ({ id: p.id, email: p.email, full_name: p.name })),
      workspaces: [{ id: TEAM, name: "Acme", owner_id: OWNER.id, created_at: "2026-01-01T00:00:00Z" }],
      workspace_members: [
        { workspace_id: TEAM, user_id: OWNER.id, role: "owner" },
        { workspace_id: TEAM, user_id: ADMIN.id, role: "admin" },
        { workspace_id: TEAM, user_id: MEMBER.id, role: "member" },
      ],
      workspace_invites: [
        { id: "inv-1", workspace_id: TEAM, email: NEWCOMER.email, role: "admin", token: "tok-1", expires_at: NEXT_WEEK, accepted_at: null },
      ],
    },
    users: everyone.map((p) => ({ id: p.id, email: p.email, password: PASSWORD })),
  });
  standIn.procedures.fallback = (call) => answerProcedure(standIn.db, call);
  standIn.functions.fallback = (call) => answerFunction(standIn.db, call, {});
  workspaces.useWorkspaceStore.getState().reset();
});

afterEach(cleanup);

async function signInAs(who: { email: string }) {
  expect((await auth.useAuthStore.getState().signIn({ email: who.email, password: PASSWORD })).ok).toBe(true);
}

function renderAt(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="workspace/people" element={<views.WorkspacePeoplePage />} />
        <Route path="workspace/settings" element={<views.WorkspaceSettingsPage slots={{ DigestPolicy: () => null }} />} />
        <Route path="invite/:token" element={<views.InviteAcceptPage />} />
        <Route path="workspace" element={<p>team dashboard</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

describe("what each role may do", () => {
  it.each([
    // role, invite card, role choices, remove buttons, rename pencil, policy card, members' note
    ["owner", OWNER, true, 2, 2, true, true, false],
    ["admin", ADMIN, true, 0, 2, false, false, false],
    ["member", MEMBER, false, 0, 0, false, false, true],
  ])("the %s", async (_role, who, invites, roleChoices, removes, rename, policy, note) => {
    await signInAs(who);
    renderAt("/workspace/people");
    await screen.findByText("Members", undefined, LOADED);
    expect(screen.getAllByTestId("workspace-member")).toHaveLength(3);
    expect(screen.queryByText("Invite people") !== null).toBe(invites);
    expect(screen.queryAllByTestId("pending-invite")).toHaveLength(invites ? 1 : 0);
    expect(screen.queryAllByRole("combobox", { name: /^Role of / })).toHaveLength(roleChoices);
    expect(screen.queryAllByRole("button", { name: /^Remove / })).toHaveLength(removes);
    expect(screen.queryByRole("button", { name: "Rename workspace" }) !== null).toBe(rename);
    cleanup();

    renderAt("/workspace/settings");
    await screen.findByText("Workspace settings", undefined, LOADED);
    expect(screen.queryByText("Workspace policy") !== null).toBe(policy);
    expect(screen.queryByText(/Workspace settings are managed by the owner and admins/) !== null).toBe(note);
  });

  it("an admin removes a member, and the backend's roster follows", async () => {
    await signInAs(ADMIN);
    renderAt("/workspace/people");
    fireEvent.click(await screen.findByRole("button", { name: "Remove Mia Member" }, LOADED));
    await vi.waitFor(() => expect(screen.getAllByTestId("workspace-member")).toHaveLength(2), LOADED);
    expect(standIn.db.rows("workspace_members").map((row) => row.user_id)).not.toContain(MEMBER.id);
  });
});

describe("the settings page at a switch of workspace", () => {
  it("shows nothing of the previous workspace while the next one's read is on its way", async () => {
    const OTHER = "22222222-2222-4333-8444-555555555555";
    standIn.db.insert("workspaces", { kind: "service" }, [{ id: OTHER, name: "Olga's own", owner_id: OWNER.id, created_at: "2025-01-01T00:00:00Z" }]);
    standIn.db.insert("workspace_members", { kind: "service" }, [{ workspace_id: OTHER, user_id: OWNER.id, role: "owner" }]);
    await signInAs(OWNER);
    await workspaces.useWorkspaceStore.getState().load(true);
    act(() => workspaces.useWorkspaceStore.getState().setActive(TEAM));
    renderAt("/workspace/settings");
    await screen.findByText("Defaults, automations, and digest rules for Acme.", undefined, LOADED);

    const answers = holdAnswers();
    try {
      answers.hold((url) => url.includes("/rest/v1/"));
      act(() => workspaces.useWorkspaceStore.getState().setActive(OTHER));
      await vi.waitFor(() => expect(answers.count()).toBeGreaterThan(0), LOADED);
      expect(screen.queryByText(/for Acme\./)).toBeNull();
      expect(screen.queryByText("Workspace policy")).toBeNull();
      answers.hold(null);
      answers.release();
    } finally {
      answers.restore();
    }
    await screen.findByText("Defaults, automations, and digest rules for Olga's own.", undefined, LOADED);
  });
});

describe("the invitation page", () => {
  it("shows the workspace and role to the signed-in invitee and joins only on their click", async () => {
    await signInAs(NEWCOMER);
    renderAt("/invite/tok-1");
    const offer = await screen.findByTestId("invite-offer", undefined, LOADED);
    expect(offer.textContent).toBe("You're invited to join Acme as an admin.");
    // Reading the offer joined nothing.
    expect(standIn.db.rows("workspace_members").some((row) => row.user_id === NEWCOMER.id)).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "Join workspace" }));
    await screen.findByText("You're in", undefined, LOADED);
    expect(screen.getByText(/You've joined/).textContent).toBe("You've joined Acme as a admin.");
    expect(standIn.db.rows("workspace_members").filter((row) => row.user_id === NEWCOMER.id)).toMatchObject([{ role: "admin" }]);
    // The joined team is the active workspace that "Open workspace" shows.
    await vi.waitFor(() => expect(workspaces.useWorkspaceStore.getState().activeWorkspaceId).toBe(TEAM));
  });

  it("tells someone signed in with another address why they can't join", async () => {
    await signInAs(MEMBER);
    renderAt("/invite/tok-1");
    expect(await screen.findByText("Couldn't read this invite", undefined, LOADED)).toBeTruthy();
    expect(screen.getByText(/This invite was sent to nat@example.com/)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Join workspace" })));
    const failed = await screen.findByText("Couldn't accept the invite", undefined, LOADED);
    expect(within(failed.parentElement!.parentElement!).getByText(/Sign in with that address/)).toBeTruthy();
  });
});
