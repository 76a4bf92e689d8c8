// Switching workspaces empties the meetings and accounts lists before the new workspace's
// lists answer: until they do, the meetings page, home and the tracked accounts show them
// loading, never "No meetings yet", "No recordings yet", the invitation to track an account
// or zero figures for a list not read yet. An upload under way goes on in the workspace it
// was started in.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { pdfFormFixture } from "../../test-support/pdfFixture";
import { holdAnswers } from "./heldAnswers";
import { useAppWithOpenGates } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0e1", email: "ada@example.com", password: "correct horse battery" };
const PERSONAL = "0b7f4a4e-9a77-4a0f-8d5e-0000000000f1";
const TEAM = "0b7f4a4e-9a77-4a0f-8d5e-0000000000f2";
const meeting = (id: string, workspace: string, title: string) => ({
  id,
  owner_id: ADA.id,
  workspace_id: workspace,
  title,
  kind: "meeting",
  status: "completed",
  duration_seconds: 1200,
  created_at: "2026-12-16T09:00:00Z",
  metadata: {},
});

let standIn: BackendStandIn;
// Ada's profile and her two workspaces, personal and a team's, both hers.
const adaWithTwoWorkspaces = {
  profiles: [{ id: ADA.id, email: ADA.email, onboarding_completed_at: "2026-12-01T09:00:00Z" }],
  workspaces: [
    { id: PERSONAL, name: "Ada", owner_id: ADA.id, created_at: "2026-01-01T00:00:00Z" },
    { id: TEAM, name: "Acme", owner_id: ADA.id, created_at: "2026-06-01T00:00:00Z" },
  ],
  workspace_members: [
    { workspace_id: PERSONAL, user_id: ADA.id, role: "owner" },
    { workspace_id: TEAM, user_id: ADA.id, role: "owner" },
  ],
};

/**
 * A user switches only among the workspaces the switcher lists. A page's lists may answer
 * before the workspace list does (unfiltered while no workspace is known yet), and that
 * list's answer sets the workspace the session starts in: a switch made before it would be
 * undone by it. The previous case left its team active, so this waits for this session's.
 */
async function workspaceListRead(): Promise<void> {
  await waitFor(() => expect(workspaces.useWorkspaceStore.getState()).toMatchObject({ loaded: true, activeWorkspaceId: PERSONAL }), {
    timeout: 15_000,
  });
}

let client: typeof import("../../src/backend/client").BackendClient;
let app: typeof import("../../src/app/AppRoot");
let workspaces: typeof import("../../src/features/workspaces");

beforeAll(async () => {
  ({ standIn, client, app } = await useAppWithOpenGates());
  workspaces = await import("../../src/features/workspaces");
}, 60_000);

afterEach(() => {
  cleanup();
  // Each case starts in the personal workspace, not in the one the last case switched to.
  localStorage.clear();
});

describe("a switch of workspace while the new list is on its way", { timeout: 90_000 }, () => {
  const account = (id: string, workspace: string, name: string) => ({
    id,
    owner_id: ADA.id,
    workspace_id: workspace,
    name,
    durable_facts: {},
    open_questions: [],
    created_at: "2026-12-01T09:00:00Z",
    updated_at: "2026-12-16T09:00:00Z",
  });
  // Each page: its address, the list held while the switch reloads it, what the personal
  // workspace's list shows, what the team's shows, and the empty states that must not show.
  it.each([
    ["the meetings page", "/meetings", "meetings", "Pricing sync", "Team standup", ["No meetings yet", "0 min captured"]],
    ["home", "/", "meetings", "Pricing sync", "Team standup", ["No recordings yet"]],
    ["the tracked accounts", "/relationships?tab=accounts", "accounts", "Northwind", "Contoso", ["Want to track a customer account"]],
  ])("%s shows the list loading, not empty", async (_page, path, held, personal, team, empty) => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      auth: { skipSecondStep: true },
      foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
      tables: {
        ...adaWithTwoWorkspaces,
        meetings: [meeting("m1", PERSONAL, "Pricing sync"), meeting("m2", TEAM, "Team standup")],
        accounts: [account("a1", PERSONAL, "Northwind"), account("a2", TEAM, "Contoso")],
      },
      rpc: { reap_stale_recordings: { json: null } },
    });
    await client.auth.signOut();
    expect((await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password })).error).toBeNull();
    render(
      <MemoryRouter initialEntries={[path]}>
        <app.AppRoot />
      </MemoryRouter>,
    );
    // The first page of the file loads the whole frame: slow on a busy machine.
    await screen.findAllByText(personal, undefined, { timeout: 40_000 });
    await workspaceListRead();

    const answers = holdAnswers();
    try {
      answers.hold((url) => url.includes(`/rest/v1/${held}`));
      act(() => workspaces.useWorkspaceStore.getState().setActive(TEAM));
      await waitFor(() => expect(answers.count()).toBeGreaterThan(0), { timeout: 15_000 });
      const shown = document.querySelector("main")?.textContent ?? "";
      expect(shown).not.toContain(personal);
      for (const text of empty) expect(shown).not.toContain(text);
      answers.hold(null);
      answers.release();
    } finally {
      answers.restore();
    }
    await screen.findAllByText(team, undefined, { timeout: 15_000 });
  });
});

describe("a switch of workspace while an upload sends its file", { timeout: 90_000 }, () => {
  it("leaves the upload to finish: analysed and listed in its own workspace, not in the next", async () => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      auth: { skipSecondStep: true },
      foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
      // The backend puts a new document in the workspace the user works in.
      defaults: { documents: { workspace_id: PERSONAL, created_at: "$now" } },
      buckets: { documents: {} },
      builtinFunctions: ["analyze-document"],
      tables: {
        ...adaWithTwoWorkspaces,
        documents: [],
      },
      rpc: { reap_stale_recordings: { json: null } },
    });
    await client.auth.signOut();
    expect((await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password })).error).toBeNull();
    render(
      <MemoryRouter initialEntries={["/documents"]}>
        <app.AppRoot />
      </MemoryRouter>,
    );
    await screen.findByText("No documents yet", undefined, { timeout: 40_000 });
    await workspaceListRead();

    const answers = holdAnswers();
    try {
      answers.hold((url) => url.includes("/storage/v1/object/documents/"));
      const file = new File([pdfFormFixture("Term sheet", ["buyer", "price"])], "Term sheet.pdf", { type: "application/pdf" });
      fireEvent.drop(screen.getByTestId("upload-card"), { dataTransfer: { files: [file] } });
      await waitFor(() => expect(answers.count()).toBeGreaterThan(0), { timeout: 15_000 });
      answers.hold(null);
      act(() => workspaces.useWorkspaceStore.getState().setActive(TEAM));
      answers.release();
    } finally {
      answers.restore();
    }

    await waitFor(() => expect(standIn.db.rows("documents")).toMatchObject([{ name: "Term sheet", state: "analyzed", workspace_id: PERSONAL }]), { timeout: 15_000 });
    expect(standIn.db.rows("documents")[0]?.storage_path).not.toBe("pending");
    await screen.findByText("No documents yet", undefined, { timeout: 15_000 });
    expect(screen.queryByText("Term sheet")).toBeNull();

    act(() => workspaces.useWorkspaceStore.getState().setActive(PERSONAL));
    await screen.findByText("Term sheet", undefined, { timeout: 15_000 });
    expect(screen.getByText("Needs filling")).toBeTruthy();
  });
});
