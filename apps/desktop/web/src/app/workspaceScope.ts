// The active workspace scopes the meetings, accounts and documents the user sees: the
// stores read it through their seams (app/seams.ts), and every change of it after the
// first value empties the three stores and loads them again.
import { useDocumentStore } from "../features/documents";
import { useAccountStore } from "../features/knowledge";
import { useMeetingStore } from "../features/meetings";
import { useWorkspaceStore } from "../features/workspaces";
import type { UserScopedWork } from "./lifecycle";

/**
 * The previous workspace's rows go at once, before the new ones load: a slow or failed
 * load of the new workspace never shows the old one's meetings, accounts or documents
 * (a failed load leaves its error in the store's `lastError`).
 */
function reloadScopedStores(): void {
  // A meeting being recorded stays until the new list answers: its live page reads it here.
  // The list itself is unread until then: pages show it loading, not as "No meetings yet".
  useMeetingStore.setState((state) => ({
    meetings: state.meetings.filter((meeting) => meeting.status === "recording" || meeting.status === "paused"),
    lastError: null,
    loaded: false,
    loadError: null,
  }));
  useAccountStore.getState().clear();
  useDocumentStore.getState().clear();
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
