import { useEffect, useState } from "react";
import { Badge } from "../../ui";
import { getWorkspaceRoster } from "./workspaceApi";

/**
 * "Recorded by <name>" for someone reviewing a teammate's meeting: the owner's name from the
 * roster of the meeting's workspace. Nothing without a workspace, when the owner is not in
 * the roster or when the roster cannot be read.
 */
export function RecordedByBadge({ meeting }: { meeting: { owner_id: string | null; workspace_id?: string | null } }) {
  const { owner_id: ownerId, workspace_id: workspaceId = null } = meeting;
  const [name, setName] = useState<string | null>(null);

  useEffect(() => {
    setName(null);
    if (!workspaceId || !ownerId) return;
    let current = true;
    getWorkspaceRoster(workspaceId)
      .then((roster) => {
        if (current) setName(roster.find((member) => member.user_id === ownerId)?.name ?? null);
      })
      .catch((error: unknown) => console.warn("workspace roster for the recorder not read", error));
    return () => {
      current = false;
    };
  }, [workspaceId, ownerId]);

  if (!name) return null;
  return <Badge variant="secondary">Recorded by {name}</Badge>;
}
