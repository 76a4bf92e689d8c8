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
