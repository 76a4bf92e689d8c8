// The pages that edit a workspace start afresh when the active workspace changes: what was
// chosen or left open for one workspace is never saved into the next.
import { act, cleanup, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

/** A page that remembers the workspace it was opened for, as an open editor does. */
function EditorPage() {
  const [openedFor] = useState(() => useWorkspaceStore.getState().activeWorkspaceId);
  return <p>editing {openedFor}</p>;
}

vi.mock("../features/workspaces", async (original) => ({
  ...(await original<typeof import("../features/workspaces")>()),
  loadWorkspaceViews: async () => ({ WorkspaceSettingsPage: EditorPage, WorkspacePeoplePage: EditorPage }),
}));

const { useWorkspaceStore } = await import("../features/workspaces");
const routes = await import("./workspaceRoutes");

afterEach(cleanup);

describe("a workspace switch", () => {
  it.each([
    ["the workspace settings", routes.WorkspaceSettingsRoute],
    ["the workspace's people", routes.WorkspacePeopleRoute],
  ])("starts %s page afresh for the new workspace", async (_, Route) => {
    act(() => useWorkspaceStore.setState({ activeWorkspaceId: "team-a" }));
    render(<Route />);
    await screen.findByText("editing team-a");
    act(() => useWorkspaceStore.setState({ activeWorkspaceId: "team-b" }));
    await screen.findByText("editing team-b");
  });
});
