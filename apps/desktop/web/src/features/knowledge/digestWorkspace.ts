// Which workspace the digest settings are about, and who is in it: the active workspace of
// the workspace store, else the first the user belongs to.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import type { RosterMember } from "./digestRules";

export interface DigestWorkspace {
  workspaceId: string;
  role: string | null;
  roster: RosterMember[];
}

export async function getWorkspaceRoster(workspaceId: string): Promise<RosterMember[]> {
  const { data, error } = await BackendClient.rpc("workspace_roster", { p_workspace_id: workspaceId });
  if (error) throw new Error(errorMessage(error));
  return Array.isArray(data) ? (data as RosterMember[]) : [];
}

/** The viewer's active workspace with the viewer's own role in it, or null without one. */
export async function loadDigestWorkspace(userId: string, activeWorkspaceId: string | null): Promise<DigestWorkspace | null> {
  const { data, error } = await BackendClient.from("workspace_members").select("workspace_id, role").eq("user_id", userId);
  if (error) throw new Error(errorMessage(error));
  const memberships = (data ?? []) as Array<{ workspace_id: string; role: string | null }>;
  if (memberships.length === 0) return null;
  const active = memberships.find((row) => row.workspace_id === activeWorkspaceId) ?? memberships[0];
  const roster = await getWorkspaceRoster(active.workspace_id);
  // The viewer's entry is found by the viewer's own id, never by role: several members may share one.
  const own = roster.find((member) => member.user_id === userId);
  return { workspaceId: active.workspace_id, role: own?.role ?? active.role ?? "member", roster };
}
