// The active workspace scopes the meetings, accounts and documents the user sees: the
// meeting store reads it through its seam, and every change of it after the first value
// reloads the three stores.
import { setDocumentWorkspaceSource, useDocumentStore } from "../features/documents";
import { useAccountStore } from "../features/knowledge";
import { setMeetingWorkspaceSource, useMeetingStore } from "../features/meetings";
import { activeWorkspace, useWorkspaceStore } from "../features/workspaces";
import type { UserScopedWork } from "./lifecycle";

function connectStores(): void {
  setDocumentWorkspaceSource(() => useWorkspaceStore.getState().activeWorkspaceId);
  setMeetingWorkspaceSource(() => {
    const state = useWorkspaceStore.getState();
    const active = activeWorkspace(state);
    return {
      activeId: state.activeWorkspaceId,
      defaultVisibility: active?.default_meeting_visibility ?? null,
      isMember: active !== null,
      workspaceCount: state.workspaces.length,
    };
  });
}

function reloadScopedStores(): void {
  void useMeetingStore.getState().loadMeetings();
  void useAccountStore.getState().load();
  void useDocumentStore.getState().loadDocuments();
}

/**
 * The workspace store follows the signed-in user: emptied whenever the user changes, then
 * loaded afresh for the new one (never with the previous user's remembered workspace).
 */
export const workspaceScopeWork: UserScopedWork = {
  clear: () => useWorkspaceStore.getState().reset(),
  start: () => {
    connectStores();
    const stop = useWorkspaceStore.subscribe((state, previous) => {
      if (state.activeWorkspaceId && state.activeWorkspaceId !== previous.activeWorkspaceId) reloadScopedStores();
    });
    void useWorkspaceStore.getState().load(true);
    return stop;
  },
};
