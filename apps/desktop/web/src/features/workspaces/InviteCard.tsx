// Inviting people to the workspace: addresses as chips, a role, and one send.
import { TriangleAlert } from "lucide-react";
import { useState } from "react";
import { useToastStore } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Select } from "../../ui";
import { InviteChipField } from "./InviteChipField";
import {
  addressesToInvite,
  INVITE_ROLES,
  invalidChipsLine,
  inviteRunToasts,
  isValidInviteEmail,
  runInvites,
  sendInvitesLabel,
} from "./invites";
import { createWorkspaceInvite } from "./workspaceApi";
import type { Workspace, WorkspaceRole } from "./types";

export function InviteCard({ workspace, onInvited }: { workspace: Workspace; onInvited: () => void }) {
  const [chips, setChips] = useState<string[]>([]);
  const [text, setText] = useState("");
  const [role, setRole] = useState<Exclude<WorkspaceRole, "owner">>("member");
  const [sending, setSending] = useState(false);

  const validChips = chips.filter(isValidInviteEmail).length;
  const invalidChips = chips.length - validChips;
  const canSend = !sending && (validChips > 0 || isValidInviteEmail(text.trim().toLowerCase()));

  async function send() {
    const addresses = addressesToInvite(chips, text);
    const push = useToastStore.getState().push;
    if (addresses.length === 0) {
      push({ variant: "error", title: "Add an email", description: "Enter at least one valid email address." });
      return;
    }
    setSending(true);
    // Sent in the name of the user who pressed the button: a change of user stops the run.
    const handle = userHandle();
    const current = () => handle?.current() ?? false;
    try {
      const run = await runInvites(addresses, (email) => createWorkspaceInvite({ email, role, workspaceId: workspace.id }), current);
      if (!current()) return;
      for (const toast of inviteRunToasts(run)) push(toast);
      if (run.created > 0) {
        setChips([]);
        setText("");
        onInvited();
      }
    } finally {
      setSending(false);
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Invite people</CardTitle>
        <CardDescription>Add one or more emails — each person gets a link to join. Paste a list and we'll split it up.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="flex gap-2 rounded-md border border-warning/40 bg-warning/10 p-3 text-sm">
          <TriangleAlert className="mt-0.5 h-4 w-4 shrink-0 text-warning" aria-hidden />
          <div className="flex flex-col gap-1">
            <p className="font-medium">Inviting people shares this workspace with them.</p>
            <p className="text-muted">
              Everyone you add can see this workspace's <Badge variant="secondary">shared meetings</Badge>{" "}
              <Badge variant="secondary">accounts</Badge> <Badge variant="secondary">brain</Badge> and{" "}
              <Badge variant="secondary">documents</Badge>. Use a <strong className="text-foreground">team workspace</strong> for
              collaboration and keep solo work in your personal workspace.
            </p>
          </div>
        </div>
        <InviteChipField chips={chips} onChipsChange={setChips} text={text} onTextChange={setText} disabled={sending} />
        {invalidChips > 0 && <p className="text-xs text-danger">{invalidChipsLine(invalidChips)}</p>}
        <div className="flex items-center gap-2">
          <Select
            aria-label="Role"
            className="w-36"
            value={role}
            onValueChange={(value) => setRole(value as Exclude<WorkspaceRole, "owner">)}
            options={INVITE_ROLES}
          />
          <Button disabled={!canSend} onClick={() => void send()}>
            {sendInvitesLabel(validChips)}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
