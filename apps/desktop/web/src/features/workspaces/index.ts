// Team workspaces: the user's workspaces and the active one, the team pages and the
// invitation page. Other areas use it only through here.
import { lazy } from "react";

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

// Other areas and the frame's first paint read the store above; the pages load in chunks
// of their own when first shown.
export const TeamDashboardPage = lazy(() => import("./TeamDashboardPage").then((m) => ({ default: m.TeamDashboardPage })));
export const WorkspacePeoplePage = lazy(() => import("./WorkspacePeoplePage").then((m) => ({ default: m.WorkspacePeoplePage })));
export const WorkspaceSettingsPage = lazy(() =>
  import("./WorkspaceSettingsPage").then((m) => ({ default: m.WorkspaceSettingsPage })),
);
export const InviteAcceptPage = lazy(() => import("./InviteAcceptPage").then((m) => ({ default: m.InviteAcceptPage })));
export const TeamSwitcher = lazy(() => import("./TeamSwitcher").then((m) => ({ default: m.TeamSwitcher })));
