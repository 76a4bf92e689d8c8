// The active workspace's settings: the owner's policy, then the digest rules another area
// provides (the app hands its section in).
import type { ComponentType } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Card, CardContent, CardDescription, CardHeader, CardTitle, Select, Switch } from "../../ui";
import { AdminStates } from "./AdminStates";
import { useWorkspaceAdmin } from "./useWorkspaceAdmin";
import { updateWorkspace } from "./workspaceApi";
import type { MeetingVisibility, RosterMember, Workspace } from "./types";

export interface DigestPolicySlotProps {
  workspaceId: string;
  members: RosterMember[];
  canManage: boolean;
}

export interface WorkspaceSettingsSlots {
  /** The digest policy section of the workspace, shown last. */
  DigestPolicy: ComponentType<DigestPolicySlotProps>;
}

const VISIBILITY_OPTIONS = [
  { value: "private", label: "Private" },
  { value: "workspace", label: "Workspace" },
];

function PolicyCard({ workspace, reload }: { workspace: Workspace; reload: () => void }) {
  async function change(fields: Parameters<typeof updateWorkspace>[1], title: string, description: string) {
    try {
      await updateWorkspace(workspace.id, fields);
      Toasts.success(title, description);
    } catch (error) {
      Toasts.error("Couldn't update", errorMessage(error));
    }
    reload();
  }

  const visibility: MeetingVisibility = workspace.default_meeting_visibility === "workspace" ? "workspace" : "private";
  return (
    <Card>
      <CardHeader>
        <CardTitle>Workspace policy</CardTitle>
        <CardDescription>Set the defaults for everyone in {workspace.name}.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-5">
        <div className="flex items-center justify-between gap-4">
          <div>
            <p className="text-sm font-medium">Default visibility for new meetings</p>
            <p className="text-sm text-muted">
              Whether meetings recorded here start private to the person who recorded them, or shared with the whole workspace.
            </p>
          </div>
          <Select
            aria-label="Default visibility for new meetings"
            className="w-36"
            value={visibility}
            options={VISIBILITY_OPTIONS}
            onValueChange={(value) => {
              if (value === visibility) return;
              void change(
                { default_meeting_visibility: value as MeetingVisibility },
                "Default visibility updated",
                value === "workspace"
                  ? "New meetings will be shared with the workspace."
                  : "New meetings will start private to the recorder.",
              );
            }}
          />
        </div>
        <div className="flex items-center justify-between gap-4">
          <div>
            <p className="text-sm font-medium">Let members invite teammates</p>
            <p className="text-sm text-muted">When off, only owners and admins can add people to this workspace.</p>
          </div>
          <Switch
            aria-label="Let members invite teammates"
            checked={workspace.allow_member_invites === true}
            onCheckedChange={(on) =>
              void change(
                { allow_member_invites: on },
                on ? "Members can invite" : "Members can't invite",
                on ? "Any member can now invite teammates." : "Only owners and admins can invite teammates.",
              )
            }
          />
        </div>
      </CardContent>
    </Card>
  );
}

export function WorkspaceSettingsPage({ slots }: { slots: WorkspaceSettingsSlots }) {
  const admin = useWorkspaceAdmin();
  const { workspace, members, canManage, isOwner } = admin;
  if (!workspace || admin.loadError) return <AdminStates admin={admin} />;
  const { DigestPolicy } = slots;

  return (
    <div className="flex flex-col gap-6" data-testid="workspace-settings-page">
      <div>
        <h1 className="text-xl font-semibold">Workspace settings</h1>
        <p className="text-sm text-muted">Defaults, automations, and digest rules for {workspace.name}.</p>
      </div>
      {!canManage && (
        <p className="rounded-md border border-border p-3 text-sm text-muted">
          Workspace settings are managed by the owner and admins. Ask one of them to change visibility defaults, automations, or
          digest rules.
        </p>
      )}
      {isOwner && <PolicyCard workspace={workspace} reload={() => void admin.load()} />}
      <DigestPolicy workspaceId={workspace.id} members={members} canManage={canManage} />
    </div>
  );
}
