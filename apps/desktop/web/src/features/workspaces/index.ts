// Team workspaces: the user's workspaces and the active one, the team pages and the
// invitation page. Other areas use it only through here.
export type * from "./types";
export {
  activeWorkspace,
  activeWorkspaceKey,
  lensOf,
  personalWorkspaceId,
  personalWorkspaceRule,
  teamsOf,
  useWorkspaceStore,
} from "./workspaceStore";
export {
  acceptWorkspaceInvite,
  createWorkspaceInvite,
  getWorkspaceRoster,
  listMyWorkspaces,
  readWorkspaceFunctionError,
} from "./workspaceApi";
export { useWorkspaceAdmin, type WorkspaceAdmin } from "./useWorkspaceAdmin";
export type { DigestPolicySlotProps, WorkspaceSettingsSlots } from "./WorkspaceSettingsPage";
export { workspaceLens } from "./workspaceLens";
export { RecordedByBadge } from "./RecordedByBadge";

// Other areas and the frame's first paint read the store above; the pages and the switcher
// load in a chunk of their own, the first time one of them shows.
export const loadWorkspaceViews = () => import("./views");
