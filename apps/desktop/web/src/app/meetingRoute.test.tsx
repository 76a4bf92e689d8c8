// The review page as the app layer composes it, seen by the meeting's owner in a team with
// more than one workspace: the page knows who is signed in (the owner gets the switch, not
// "Recorded by"), and a change of the switch reaches the meetings list.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "../../tests/unit/standin";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0d3", email: "ada@example.com", password: "correct horse battery" };
const MEETING = {
  id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000e3",
  owner_id: ADA.id,
  workspace_id: "w1",
  title: "Pricing sync",
  kind: "meeting",
  status: "completed",
  visibility: "private",
  created_at: "2026-12-16T09:00:00Z",
  metadata: {},
};

let standIn: BackendStandIn;
let stopSeams: () => void;
let meetings: typeof import("../features/meetings");
let workspaces: typeof import("../features/workspaces");
let MeetingRoute: typeof import("./meetingRoutes").MeetingRoute;

beforeAll(async () => {
  standIn = await useStandIn();
  standIn.reset({
    anyTable: true,
    users: [ADA],
    tables: {
      meetings: [MEETING],
      profiles: [{ id: ADA.id, email: ADA.email, full_name: "Ada Lovelace" }],
      workspace_members: [{ workspace_id: "w1", user_id: ADA.id, role: "owner", full_name: "Ada Lovelace", email: ADA.email }],
    },
  });
  const { useAuthStore } = await import("../stores/authStore");
  await useAuthStore.getState().init();
  await useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
  meetings = await import("../features/meetings");
  workspaces = await import("../features/workspaces");
  ({ MeetingRoute } = await import("./meetingRoutes"));
  stopSeams = (await import("./seams")).connectSeams();
});

afterAll(() => stopSeams());
afterEach(cleanup);

describe("the composed review page", () => {
  it("gives the owner the visibility switch, and a change of it reaches the meetings list", async () => {
    const team = (id: string) => ({ id, name: id, owner_id: ADA.id, my_role: "owner" }) as import("../features/workspaces").Workspace;
    act(() => {
      workspaces.useWorkspaceStore.setState({ workspaces: [team("w1"), team("w2")], activeWorkspaceId: "w1" });
      meetings.useMeetingStore.getState().upsertMeeting(MEETING as import("../features/meetings").Meeting);
    });
    render(
      <MemoryRouter initialEntries={[`/meeting/${MEETING.id}`]}>
        <Routes>
          <Route path="/meeting/:id" element={<MeetingRoute />} />
        </Routes>
      </MemoryRouter>,
    );

    const share = await screen.findByRole("button", { name: /Workspace/ }, { timeout: 15_000 });
    expect(screen.queryByText(/Recorded by/)).toBeNull();
    await act(async () => fireEvent.click(share));
    await waitFor(() =>
      expect(meetings.useMeetingStore.getState().meetings.find((row) => row.id === MEETING.id)?.visibility).toBe("workspace"),
    );
    expect(standIn.db.snapshot().meetings.find((row) => row.id === MEETING.id)?.visibility).toBe("workspace");
  });
});
