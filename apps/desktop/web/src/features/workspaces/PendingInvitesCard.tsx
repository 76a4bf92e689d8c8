// Invitations sent and not yet accepted: copy the link, resend, or revoke.
import { inviteLink } from "../../backend/workspaces";
import { errorMessage } from "../../backend/errors";
import { formatLocalDate } from "../../lib/dates";
import { Toasts } from "../../stores/toastStore";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui";
import { createWorkspaceInvite, revokeInvite } from "./workspaceApi";
import type { PendingInvite, Workspace, WorkspaceRole } from "./types";

export function PendingInvitesCard({ workspace, invites, reload }: { workspace: Workspace; invites: PendingInvite[]; reload: () => void }) {
  if (invites.length === 0) return null;

  async function copy(invite: PendingInvite) {
    try {
      await navigator.clipboard.writeText(inviteLink(invite.token));
      Toasts.success("Invite link copied", "Paste it wherever you like.");
    } catch {
      Toasts.error("Couldn't copy", "Copy it manually instead.");
    }
  }

  async function resend(invite: PendingInvite) {
    try {
      const reply = await createWorkspaceInvite({ email: invite.email, role: invite.role as WorkspaceRole, workspaceId: workspace.id });
      if (reply.email_sent) Toasts.success("Invite resent", `${invite.email} will get a fresh email.`);
      else Toasts.warning("Invite refreshed", `Still couldn't email ${invite.email} — use Copy link instead.`);
      reload();
    } catch (error) {
      Toasts.error("Couldn't resend", errorMessage(error));
    }
  }

  async function revoke(invite: PendingInvite) {
    try {
      await revokeInvite(invite.id);
      Toasts.success("Invite revoked");
      reload();
    } catch (error) {
      Toasts.error("Couldn't revoke", errorMessage(error));
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Pending invites</CardTitle>
        <CardDescription>Invited but not yet accepted. Copy a link to share it directly, or resend the email.</CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y divide-border">
          {invites.map((invite) => (
            <li key={invite.id} className="flex items-center gap-3 py-2 text-sm" data-testid="pending-invite">
              <div className="min-w-0 flex-1">
                <p className="truncate font-medium">{invite.email}</p>
                <p className="text-xs text-muted">
                  {invite.role}
                  {invite.expires_at && ` · expires ${formatLocalDate(invite.expires_at)}`}
                </p>
              </div>
              <Button size="sm" variant="ghost" onClick={() => void copy(invite)}>
                Copy link
              </Button>
              <Button size="sm" variant="ghost" onClick={() => void resend(invite)}>
                Resend
              </Button>
              <Button size="sm" variant="ghost" onClick={() => void revoke(invite)}>
                Revoke
              </Button>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
