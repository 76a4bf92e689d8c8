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
export { TeamDashboardPage } from "./TeamDashboardPage";
export { WorkspacePeoplePage } from "./WorkspacePeoplePage";
export { WorkspaceSettingsPage, type DigestPolicySlotProps, type WorkspaceSettingsSlots } from "./WorkspaceSettingsPage";
export { InviteAcceptPage } from "./InviteAcceptPage";
export { TeamSwitcher } from "./TeamSwitcher";
export { workspaceLens } from "./workspaceLens";
