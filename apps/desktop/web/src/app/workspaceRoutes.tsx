// The team pages, composed: the workspace settings page shows the knowledge area's digest
// policy section for the workspace's roster. The pages that edit a workspace are keyed by
// the active workspace: a switch starts them afresh, so that nothing chosen for one
// workspace (an open policy editor, a role being changed) is saved into the next.
import { lazy } from "react";
import { DigestPolicySection } from "../features/knowledge";
import { loadWorkspaceViews, useWorkspaceStore, type DigestPolicySlotProps } from "../features/workspaces";

const WorkspaceSettingsPage = lazy(async () => ({ default: (await loadWorkspaceViews()).WorkspaceSettingsPage }));
const WorkspacePeoplePage = lazy(async () => ({ default: (await loadWorkspaceViews()).WorkspacePeoplePage }));

function DigestPolicy({ workspaceId, members, canManage }: DigestPolicySlotProps) {
  const roster = members.map((member) => ({
    user_id: member.user_id,
    role: member.role,
    full_name: member.name,
    email: member.email || null,
  }));
  return <DigestPolicySection key={workspaceId} workspaceId={workspaceId} roster={roster} canManage={canManage} />;
}

const useActiveWorkspaceId = () => useWorkspaceStore((state) => state.activeWorkspaceId);

export function WorkspaceSettingsRoute() {
  return <WorkspaceSettingsPage key={useActiveWorkspaceId() ?? ""} slots={{ DigestPolicy }} />;
}

export function WorkspacePeopleRoute() {
  return <WorkspacePeoplePage key={useActiveWorkspaceId() ?? ""} />;
}
