// The backend calls of the team-workspace area. Each fails with the backend's message
// unless its comment says otherwise.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { workspaceManagerOverview } from "../../backend/workspaces";
import type {
  InviteAccepted,
  InviteCreated,
  ManagerOverview,
  PendingInvite,
  RosterMember,
  Workspace,
  WorkspaceRole,
} from "./types";

const EMPTY_NAME = "Workspace name can't be empty.";
const NOT_SIGNED_IN = "Not signed in.";

/** The signed-in user of the current backend session, or null (also when it can't be read). */
export async function sessionUserId(): Promise<string | null> {
  try {
    const { data } = await BackendClient.auth.getSession();
    return data.session?.user.id ?? null;
  } catch {
    return null;
  }
}

function fail(error: unknown): never {
  throw new Error(errorMessage(error));
}

interface ResponseLike {
  text?: () => Promise<string>;
  clone?: () => ResponseLike;
}

/**
 * The message of a failed workspace function: the JSON body's `error.message`, else the
 * raw body when it is not JSON, else the error's own message, else "Unknown error".
 */
export async function readWorkspaceFunctionError(error: unknown): Promise<string> {
  const response = (error as { context?: ResponseLike } | null)?.context;
  if (response && typeof response === "object") {
    let body = "";
    try {
      const readable = typeof response.clone === "function" ? response.clone() : response;
      if (typeof readable.text === "function") body = await readable.text();
    } catch {
      body = "";
    }
    if (body) {
      try {
        const parsed = JSON.parse(body) as { error?: { message?: unknown } } | null;
        const message = parsed?.error?.message;
        if (typeof message === "string" && message) return message;
      } catch {
        return body;
      }
    }
  }
  return errorMessage(error, "Unknown error");
}

async function invokeWorkspaceFunction<T>(name: string, body: Record<string, unknown>): Promise<T> {
  const { data, error } = await BackendClient.functions.invoke(name, { body });
  if (error) throw new Error(await readWorkspaceFunctionError(error));
  return (data ?? {}) as T;
}

interface MembershipRow {
  workspace_id: string;
  role: string;
  workspaces: Omit<Workspace, "my_role"> | null;
}

export async function listMyWorkspaces(): Promise<Workspace[]> {
  const userId = await sessionUserId();
  if (!userId) throw new Error(NOT_SIGNED_IN);
  const { data, error } = await BackendClient.from("workspace_members")
    .select(
      "workspace_id, role, workspaces(id, name, owner_id, created_at, default_meeting_visibility, allow_member_invites)",
    )
    .eq("user_id", userId);
  if (error) fail(error);
  return ((data ?? []) as unknown as MembershipRow[])
    .filter((row) => row.workspaces)
    .map((row) => ({ ...row.workspaces!, my_role: row.role }));
}

interface RosterRow {
  user_id: string;
  role: string;
  joined_at?: string | null;
  full_name?: string | null;
  email?: string | null;
}

export async function getWorkspaceRoster(workspaceId: string): Promise<RosterMember[]> {
  const { data, error } = await BackendClient.rpc("workspace_roster", { p_workspace_id: workspaceId });
  if (error) fail(error);
  return ((Array.isArray(data) ? data : []) as RosterRow[]).map((row) => ({
    user_id: row.user_id,
    role: row.role,
    joined_at: row.joined_at ?? null,
    name: row.full_name?.trim() || row.email || "Member",
    email: row.email ?? "",
  }));
}

export async function listPendingInvites(workspaceId: string): Promise<PendingInvite[]> {
  const { data, error } = await BackendClient.from("workspace_invites")
    .select("id, email, role, expires_at, created_at, token")
    .eq("workspace_id", workspaceId)
    .is("accepted_at", null)
    .order("created_at", { ascending: false });
  if (error) fail(error);
  return (data ?? []) as PendingInvite[];
}

export function createWorkspaceInvite(input: { email: string; role?: WorkspaceRole; workspaceId?: string }): Promise<InviteCreated> {
  return invokeWorkspaceFunction<InviteCreated>("workspace-invite-create", {
    email: input.email,
    role: input.role ?? "member",
    ...(input.workspaceId ? { workspace_id: input.workspaceId } : {}),
  });
}

/**
 * What an invitation offers, read before anything is accepted, so that the person sees
 * which workspace and role they would join: {`workspace_name`, `role`, `already_member`}.
 */
export function previewWorkspaceInvite(token: string): Promise<InviteAccepted> {
  return invokeWorkspaceFunction<InviteAccepted>("workspace-invite-preview", { token });
}

export function acceptWorkspaceInvite(token: string): Promise<InviteAccepted> {
  return invokeWorkspaceFunction<InviteAccepted>("workspace-invite-accept", { token });
}

export async function createWorkspace(name: string): Promise<Workspace> {
  const trimmed = name.trim();
  if (!trimmed) throw new Error(EMPTY_NAME);
  const userId = await sessionUserId();
  if (!userId) throw new Error(NOT_SIGNED_IN);
  const { data, error } = await BackendClient.rpc("create_workspace", { p_name: trimmed });
  if (error) fail(error);
  const id = typeof data === "string" ? data : (data as { id?: unknown } | null)?.id;
  if (typeof id !== "string" || !id) throw new Error("Workspace wasn't created.");
  return { id, name: trimmed, owner_id: userId, my_role: "owner" };
}

export async function renameWorkspace(id: string, name: string): Promise<void> {
  const trimmed = name.trim();
  if (!trimmed) throw new Error(EMPTY_NAME);
  const { error } = await BackendClient.from("workspaces").update({ name: trimmed }).eq("id", id);
  if (error) fail(error);
}

export async function updateWorkspace(
  id: string,
  fields: Partial<Pick<Workspace, "default_meeting_visibility" | "allow_member_invites">>,
): Promise<void> {
  const { error } = await BackendClient.from("workspaces").update(fields).eq("id", id);
  if (error) fail(error);
}

export async function setMemberRole(workspaceId: string, userId: string, role: WorkspaceRole): Promise<void> {
  const { error } = await BackendClient.rpc("workspace_set_member_role", {
    p_workspace_id: workspaceId,
    p_user_id: userId,
    p_role: role,
  });
  if (error) fail(error);
}

// A delete the backend's rules refuse removes nothing and reports no error: the rows read
// back tell, so that the page never announces a removal that did not happen.
const NOTHING_REMOVED = "Nothing was removed: you may not have the rights for this, or it is already gone.";

export async function removeMember(workspaceId: string, userId: string): Promise<void> {
  const { data, error } = await BackendClient.from("workspace_members")
    .delete()
    .eq("workspace_id", workspaceId)
    .eq("user_id", userId)
    .select("user_id");
  if (error) fail(error);
  if (!data?.length) throw new Error(NOTHING_REMOVED);
}

export async function revokeInvite(inviteId: string): Promise<void> {
  const { data, error } = await BackendClient.from("workspace_invites").delete().eq("id", inviteId).select("id");
  if (error) fail(error);
  if (!data?.length) throw new Error(NOTHING_REMOVED);
}

/** Copies the user's knowledge into a team workspace; never fails (a failure is only logged). */
export async function mergeKnowledgeIntoWorkspace(workspaceId: string): Promise<void> {
  const userId = await sessionUserId();
  if (!userId) return;
  try {
    const { error } = await BackendClient.rpc("brain_merge_member_into_workspace", {
      p_member: userId,
      p_target_workspace: workspaceId,
    });
    if (error) throw error;
  } catch (error) {
    console.warn("[workspace] brain merge into workspace failed", errorMessage(error));
  }
}

export async function getManagerOverview(workspaceId: string): Promise<ManagerOverview> {
  return (await workspaceManagerOverview(workspaceId)) as ManagerOverview;
}
