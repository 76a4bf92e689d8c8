// The active workspace scopes the meetings, accounts and documents the user sees: the
// stores read it through their seams (app/seams.ts), and every change of it after the
// first value reloads the three stores.
import { useDocumentStore } from "../features/documents";
import { useAccountStore } from "../features/knowledge";
import { useMeetingStore } from "../features/meetings";
import { useWorkspaceStore } from "../features/workspaces";
import type { UserScopedWork } from "./lifecycle";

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
    const stop = useWorkspaceStore.subscribe((state, previous) => {
      if (state.activeWorkspaceId && state.activeWorkspaceId !== previous.activeWorkspaceId) reloadScopedStores();
    });
    void useWorkspaceStore.getState().load(true);
    return stop;
  },
};
