// The people of the active workspace: invitations, pending invites and members.
import { AdminStates, people } from "./AdminStates";
import { InviteCard } from "./InviteCard";
import { MembersCard } from "./MembersCard";
import { PendingInvitesCard } from "./PendingInvitesCard";
import { useWorkspaceAdmin } from "./useWorkspaceAdmin";
import { WorkspaceTitle } from "./WorkspaceTitle";

export function WorkspacePeoplePage() {
  const admin = useWorkspaceAdmin();
  const { workspace, members, invites, canManage, isOwner } = admin;
  if (!workspace || admin.loadError) return <AdminStates admin={admin} />;
  const reload = () => void admin.load();

  return (
    <div className="flex flex-col gap-6" data-testid="workspace-people-page">
      <div>
        <WorkspaceTitle key={workspace.id} workspace={workspace} canRename={isOwner} />
        <p className="text-sm text-muted">
          {people(members.length)}
          {canManage ? " · invite teammates and manage who's in." : "."}
        </p>
      </div>
      {canManage && <InviteCard workspace={workspace} onInvited={reload} />}
      {canManage && <PendingInvitesCard workspace={workspace} invites={invites} reload={reload} />}
      <MembersCard workspace={workspace} members={members} isOwner={isOwner} canManage={canManage} reload={reload} />
      <p className="text-xs text-muted">
        Members of this workspace share its accounts, brain, and documents, plus any meetings marked shared. Each meeting stays
        private to its recorder until they set it to Workspace — admins can always see the meetings in their workspace. Tasks
        and calendar stay personal to each member.
      </p>
    </div>
  );
}
