// Workspace invitations as the local backend runs them: owners and admins (and members,
// where the workspace allows it) invite an address; only a signed-in user with that
// address can read the offer and accept it, within its week.
import { randomBytes, randomUUID } from "node:crypto";
import type { Database } from "../database";
import type { Row, ScriptedCall, ScriptedResponse } from "../types";

const SERVICE = { kind: "service" } as const;
const INVITE_LIFETIME_MS = 7 * 24 * 60 * 60 * 1000;

function error(status: number, message: string): ScriptedResponse {
  return { status, json: { error: { message } } };
}

function body(call: ScriptedCall): Record<string, unknown> {
  return call.body && typeof call.body === "object" ? (call.body as Record<string, unknown>) : {};
}

function membership(db: Database, workspaceId: unknown, userId: string): Row | undefined {
  return db.select("workspace_members", SERVICE, (row) => row.workspace_id === workspaceId && row.user_id === userId)[0];
}

function emailOf(db: Database, userId: string): string {
  const profile = db.select("profiles", SERVICE, (row) => row.id === userId)[0];
  return String(profile?.email ?? "").toLowerCase();
}

/** The caller's first owned workspace: where an invite without a workspace goes. */
function ownedWorkspace(db: Database, userId: string): unknown {
  return db.select("workspace_members", SERVICE, (row) => row.user_id === userId && row.role === "owner")[0]?.workspace_id;
}

function createInvite(db: Database, userId: string, call: ScriptedCall, onLink: (email: string, token: string) => void): ScriptedResponse {
  const given = body(call);
  const email = String(given.email ?? "").trim().toLowerCase();
  const role = given.role === "admin" ? "admin" : "member";
  const workspaceId = given.workspace_id ?? ownedWorkspace(db, userId);
  if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) return error(400, "Enter a valid email address.");
  const workspace = db.select("workspaces", SERVICE, (row) => row.id === workspaceId)[0];
  const mine = membership(db, workspaceId, userId);
  if (!workspace || !mine) return error(403, "You're not a member of this workspace.");
  const manager = mine.role === "owner" || mine.role === "admin";
  if (!manager && workspace.allow_member_invites !== true) return error(403, "Only owners and admins can invite people here.");
  if (!manager && role === "admin") return error(403, "Only owners and admins can invite admins.");

  const token = randomBytes(24).toString("base64url");
  const expires_at = new Date(Date.now() + INVITE_LIFETIME_MS).toISOString();
  const pending = (row: Row) => row.workspace_id === workspaceId && row.email === email && !row.accepted_at;
  const [refreshed] = db.update("workspace_invites", SERVICE, pending, { token, role, expires_at, invited_by: userId });
  const invite =
    refreshed ??
    db.insert("workspace_invites", SERVICE, [
      { id: randomUUID(), workspace_id: workspaceId, email, role, token, expires_at, invited_by: userId, accepted_at: null },
    ])[0];
  onLink(email, token);
  // The local backend sends no e-mail: the inviter copies the link from the people page.
  return { json: { invite: { id: invite.id, email, role, expires_at }, email_sent: false } };
}

/** The invite a token names, when the caller may use it; else the answer that says why not. */
function usableInvite(db: Database, userId: string, call: ScriptedCall): { invite: Row; workspace: Row } | ScriptedResponse {
  const token = body(call).token;
  const invite = typeof token === "string" && token ? db.select("workspace_invites", SERVICE, (row) => row.token === token)[0] : undefined;
  const workspace = invite && db.select("workspaces", SERVICE, (row) => row.id === invite.workspace_id)[0];
  if (!invite || !workspace) return error(404, "This invite link isn't valid. Ask whoever invited you to send a new one.");
  if (invite.accepted_at && !membership(db, invite.workspace_id, userId)) return error(410, "This invite has already been used.");
  if (Date.parse(String(invite.expires_at)) < Date.now()) return error(410, "This invite has expired. Ask for a new one.");
  if (emailOf(db, userId) !== invite.email) {
    return error(403, `This invite was sent to ${invite.email}. Sign in with that address to accept it.`);
  }
  return { invite, workspace };
}

function previewInvite(db: Database, userId: string, call: ScriptedCall): ScriptedResponse {
  const found = usableInvite(db, userId, call);
  if (!("invite" in found)) return found;
  const existing = membership(db, found.invite.workspace_id, userId);
  return {
    json: { workspace_name: found.workspace.name, role: existing?.role ?? found.invite.role, already_member: Boolean(existing) },
  };
}

function acceptInvite(db: Database, userId: string, call: ScriptedCall): ScriptedResponse {
  const found = usableInvite(db, userId, call);
  if (!("invite" in found)) return found;
  const { invite, workspace } = found;
  const existing = membership(db, invite.workspace_id, userId);
  const now = new Date().toISOString();
  if (!existing) {
    db.insert("workspace_members", SERVICE, [{ workspace_id: invite.workspace_id, user_id: userId, role: invite.role, joined_at: now }]);
  }
  db.update("workspace_invites", SERVICE, (row) => row.id === invite.id, { accepted_at: invite.accepted_at ?? now });
  return { json: { workspace_name: workspace.name, already_member: Boolean(existing), role: existing?.role ?? invite.role } };
}

/** Answers the invitation functions; undefined for any other name. */
export function answerInviteFunction(
  db: Database,
  call: ScriptedCall,
  onLink: (email: string, token: string) => void,
): ScriptedResponse | undefined {
  const handlers: Record<string, (userId: string) => ScriptedResponse> = {
    "workspace-invite-create": (userId) => createInvite(db, userId, call, onLink),
    "workspace-invite-preview": (userId) => previewInvite(db, userId, call),
    "workspace-invite-accept": (userId) => acceptInvite(db, userId, call),
  };
  const handler = handlers[call.name];
  if (!handler) return undefined;
  if (!call.userId) return error(401, "Not signed in");
  return handler(call.userId);
}
