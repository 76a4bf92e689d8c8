// The team pages and the switcher, loaded when first shown (see index.ts).
export { TeamDashboardPage } from "./TeamDashboardPage";
export { WorkspacePeoplePage } from "./WorkspacePeoplePage";
export { WorkspaceSettingsPage } from "./WorkspaceSettingsPage";
export { InviteAcceptPage } from "./InviteAcceptPage";
export { TeamSwitcher } from "./TeamSwitcher";
