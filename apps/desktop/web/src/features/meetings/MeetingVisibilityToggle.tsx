import { Lock, Users } from "lucide-react";
import { useState } from "react";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Badge, Button, Tooltip } from "../../ui";
import { useMeetingWorkspaceCount } from "./meetingStore";
import type { Meeting, MeetingVisibility } from "./meetingTypes";

/** Sets who in the workspace sees the meeting; fails with the backend's message. */
export async function setMeetingVisibility(id: string, visibility: MeetingVisibility): Promise<void> {
  const { error } = await BackendClient.from("meetings").update({ visibility }).eq("id", id);
  if (error) throw new Error(error.message);
}

export function MeetingVisibilityToggle({
  meeting,
  canEdit,
  onChanged,
}: {
  meeting: Meeting;
  canEdit: boolean;
  /** Tells the meetings list of the change (the backend row is already written). */
  onChanged: (visibility: MeetingVisibility) => void;
}) {
  const [value, setValue] = useState<MeetingVisibility>(meeting.visibility === "workspace" ? "workspace" : "private");
  const [busy, setBusy] = useState(false);
  // The workspaces may load after the page: the switch appears once there is more than one.
  const workspaceCount = useMeetingWorkspaceCount();
  if (workspaceCount <= 1 || !meeting.id) return null;

  if (!canEdit) {
    return value === "workspace" ? (
      <Tooltip content="Shared with everyone in this workspace">
        <Badge variant="secondary">Shared</Badge>
      </Tooltip>
    ) : (
      <Tooltip content="Private — visible only to the recorder and workspace admins">
        <Badge variant="secondary">Private</Badge>
      </Tooltip>
    );
  }

  async function choose(next: MeetingVisibility) {
    if (busy || next === value) return;
    const previous = value;
    setValue(next);
    setBusy(true);
    try {
      await setMeetingVisibility(meeting.id, next);
      onChanged(next);
      if (next === "workspace") Toasts.success("Shared with your workspace", "Everyone in this workspace can now see it.");
      else Toasts.success("Set to private", "Hidden from teammates — only you and workspace admins can see it.");
    } catch (error) {
      setValue(previous);
      Toasts.error("Couldn't change visibility", errorMessage(error));
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="inline-flex rounded-md border border-border p-0.5">
      <Tooltip content="Only you and workspace admins can see this">
        <Button size="sm" variant={value === "private" ? "secondary" : "ghost"} aria-pressed={value === "private"} onClick={() => void choose("private")}>
          <Lock className="h-3 w-3" aria-hidden /> Private
        </Button>
      </Tooltip>
      <Tooltip content="Everyone in this workspace can see this">
        <Button size="sm" variant={value === "workspace" ? "secondary" : "ghost"} aria-pressed={value === "workspace"} onClick={() => void choose("workspace")}>
          <Users className="h-3 w-3" aria-hidden /> Workspace
        </Button>
      </Tooltip>
    </div>
  );
}
