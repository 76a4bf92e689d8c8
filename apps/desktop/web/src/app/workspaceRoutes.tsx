// The team pages, composed: the workspace settings page shows the knowledge area's digest
// policy section for the workspace's roster.
import { lazy } from "react";
import { DigestPolicySection } from "../features/knowledge";
import { loadWorkspaceViews, type DigestPolicySlotProps } from "../features/workspaces";

const WorkspaceSettingsPage = lazy(async () => ({ default: (await loadWorkspaceViews()).WorkspaceSettingsPage }));

function DigestPolicy({ workspaceId, members, canManage }: DigestPolicySlotProps) {
  const roster = members.map((member) => ({
    user_id: member.user_id,
    role: member.role,
    full_name: member.name,
    email: member.email || null,
  }));
  return <DigestPolicySection workspaceId={workspaceId} roster={roster} canManage={canManage} />;
}

export function WorkspaceSettingsRoute() {
  return <WorkspaceSettingsPage slots={{ DigestPolicy }} />;
}
