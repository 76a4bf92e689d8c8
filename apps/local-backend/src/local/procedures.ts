// The procedures and functions the local backend runs itself, without a model: those the
// interface's frame needs to work at all. Every other function answers 501.
import { randomUUID } from "node:crypto";
import type { Database } from "../database";
import type { Row, ScriptedCall, ScriptedResponse } from "../types";

const SERVICE = { kind: "service" } as const;

function failure(status: number, message: string, code?: string): ScriptedResponse {
  return { status, json: { code: code ?? null, message, details: null, hint: null } };
}

function args(call: ScriptedCall): Record<string, unknown> {
  return call.body && typeof call.body === "object" ? (call.body as Record<string, unknown>) : {};
}

/** A workspace owned by `userId`, with its owner as its first member; its id. */
export function createWorkspace(db: Database, userId: string, name: string): string {
  const id = randomUUID();
  const now = new Date().toISOString();
  db.insert("workspaces", SERVICE, [
    { id, name, owner_id: userId, created_at: now, default_meeting_visibility: "private", allow_member_invites: false },
  ]);
  db.insert("workspace_members", SERVICE, [{ workspace_id: id, user_id: userId, role: "owner", joined_at: now }]);
  return id;
}

function isMember(db: Database, workspaceId: unknown, userId: string): boolean {
  return db.select("workspace_members", SERVICE, (row) => row.workspace_id === workspaceId && row.user_id === userId).length > 0;
}

type Procedure = (db: Database, userId: string, call: ScriptedCall) => ScriptedResponse;

const PROCEDURES: Record<string, Procedure> = {
  create_workspace(db, userId, call) {
    const name = String(args(call).p_name ?? "").trim();
    if (!name) return failure(400, "Workspace name can't be empty.", "22023");
    return { json: createWorkspace(db, userId, name) };
  },

  workspace_roster(db, userId, call) {
    const workspaceId = args(call).p_workspace_id;
    if (!isMember(db, workspaceId, userId)) return failure(403, "not a member of this workspace", "42501");
    const members = db.select("workspace_members", SERVICE, (row) => row.workspace_id === workspaceId);
    return {
      json: members.map((member) => {
        const profile: Row = db.select("profiles", SERVICE, (row) => row.id === member.user_id)[0] ?? {};
        return {
          user_id: member.user_id,
          role: member.role,
          joined_at: member.joined_at ?? member.created_at ?? null,
          full_name: profile.full_name ?? null,
          email: profile.email ?? null,
        };
      }),
    };
  },

  // Recordings left in the "recording" state by an application that ended without
  // stopping them are closed, except the one the application records now.
  reap_stale_recordings(db, userId, call) {
    const exclude = args(call).p_exclude_meeting_id;
    const now = new Date().toISOString();
    const stale = db.select(
      "meetings",
      SERVICE,
      (row) => row.owner_id === userId && row.status === "recording" && row.id !== exclude,
    );
    for (const meeting of stale) {
      db.update("meetings", SERVICE, (row) => row.id === meeting.id, {
        status: "completed",
        recording_ended_at: meeting.recording_ended_at ?? now,
      });
    }
    return { json: stale.length };
  },

  log_audit(db, userId, call) {
    const given = args(call);
    if (given.p_actor_user_id !== userId) return failure(403, "an audit record names its own actor", "42501");
    db.insert("audit_log", SERVICE, [
      {
        actor_user_id: userId,
        action: given.p_action ?? null,
        target_type: given.p_target_type ?? null,
        target_id: given.p_target_id ?? null,
        metadata: given.p_metadata ?? {},
      },
    ]);
    return { json: null };
  },
};

/** Answers a remote procedure; an unknown one as the database does. */
export function answerProcedure(db: Database, call: ScriptedCall): ScriptedResponse {
  const procedure = PROCEDURES[call.name];
  if (!procedure) {
    return failure(404, `Could not find the function public.${call.name} in the schema cache`, "PGRST202");
  }
  if (!call.userId) return failure(401, "not signed in", "42501");
  return procedure(db, call.userId, call);
}

/** Answers a backend function: the speech key from the environment, else "not available". */
export function answerFunction(call: ScriptedCall, env: NodeJS.ProcessEnv): ScriptedResponse {
  const error = (status: number, message: string) => ({ status, json: { error: { message } } });
  if (call.name !== "deepgram-token") return error(501, `${call.name} is not available in the local backend`);
  if (!call.userId) return error(401, "Not signed in");
  const key = env.DEEPGRAM_API_KEY?.trim();
  if (!key) {
    return error(500, "The local backend has no speech-to-text key: set DEEPGRAM_API_KEY before `make run`.");
  }
  return { json: { key } };
}
