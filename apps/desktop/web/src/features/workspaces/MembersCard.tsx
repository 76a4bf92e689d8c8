// Everyone in the workspace: the owner changes roles, owners and admins remove people.
import { Crown, Shield, UserMinus } from "lucide-react";
import { errorMessage } from "../../backend/errors";
import { initialsOf } from "../../lib/format";
import { Toasts } from "../../stores/toastStore";
import { Avatar, Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Select, Tooltip } from "../../ui";
import { INVITE_ROLES } from "./invites";
import { removeMember, setMemberRole } from "./workspaceApi";
import type { RosterMember, Workspace, WorkspaceRole } from "./types";

interface Props {
  workspace: Workspace;
  members: RosterMember[];
  isOwner: boolean;
  canManage: boolean;
  reload: () => void;
}

export function MembersCard({ workspace, members, isOwner, canManage, reload }: Props) {
  async function changeRole(member: RosterMember, role: WorkspaceRole) {
    try {
      await setMemberRole(workspace.id, member.user_id, role);
      Toasts.success("Role updated", `${member.name} is now ${role === "admin" ? "an admin" : "a member"}.`);
    } catch (error) {
      Toasts.error("Couldn't change role", errorMessage(error));
    }
    reload();
  }

  async function remove(member: RosterMember) {
    try {
      await removeMember(workspace.id, member.user_id);
      Toasts.success("Removed", `${member.name} is no longer a member.`);
    } catch (error) {
      Toasts.error("Couldn't remove", errorMessage(error));
    }
    reload();
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Members</CardTitle>
        <CardDescription>Everyone currently in {workspace.name}.</CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y divide-border">
          {members.map((member) => {
            const isMemberOwner = member.role === "owner";
            return (
              <li key={member.user_id} className="flex items-center gap-3 py-2 text-sm" data-testid="workspace-member">
                <Avatar initials={initialsOf(member.name)} />
                <div className="min-w-0 flex-1">
                  <p className="flex items-center gap-1.5 truncate font-medium">
                    {member.name}
                    {isMemberOwner && <Crown className="h-3.5 w-3.5 text-warning" aria-label="Owner" />}
                    {member.role === "admin" && <Shield className="h-3.5 w-3.5 text-accent" aria-label="Admin" />}
                  </p>
                  <p className="truncate text-xs text-muted">{member.email}</p>
                </div>
                {isOwner && !isMemberOwner ? (
                  <Select
                    aria-label={`Role of ${member.name}`}
                    className="w-32"
                    value={member.role === "admin" ? "admin" : "member"}
                    onValueChange={(value) => void changeRole(member, value as WorkspaceRole)}
                    options={INVITE_ROLES}
                  />
                ) : (
                  <Badge variant="secondary">{member.role}</Badge>
                )}
                {canManage && !isMemberOwner && (
                  <Tooltip content="Remove from workspace">
                    <Button variant="ghost" size="iconSm" aria-label={`Remove ${member.name}`} onClick={() => void remove(member)}>
                      <UserMinus className="h-4 w-4" aria-hidden />
                    </Button>
                  </Tooltip>
                )}
              </li>
            );
          })}
        </ul>
      </CardContent>
    </Card>
  );
}
