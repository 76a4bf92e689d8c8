// The procedures and functions the local backend runs itself, without a model: those the
// interface's frame needs to work at all. Every other function answers 501.
import { randomUUID } from "node:crypto";
import type { Database } from "../database";
import type { Row, ScriptedCall, ScriptedResponse } from "../types";
import { answerInviteFunction } from "./invites";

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

/** The earliest created workspace `userId` owns, or undefined. */
export function personalWorkspaceOf(db: Database, userId: unknown): string | undefined {
  const owned = db.select("workspace_members", SERVICE, (row) => row.user_id === userId && row.role === "owner");
  const workspaces = db.select("workspaces", SERVICE, (row) => owned.some((member) => member.workspace_id === row.id));
  workspaces.sort((a, b) => String(a.created_at ?? "").localeCompare(String(b.created_at ?? "")));
  return workspaces[0]?.id as string | undefined;
}

function membership(db: Database, workspaceId: unknown, userId: string): Row | undefined {
  return db.select("workspace_members", SERVICE, (row) => row.workspace_id === workspaceId && row.user_id === userId)[0];
}

function isMember(db: Database, workspaceId: unknown, userId: string): boolean {
  return membership(db, workspaceId, userId) !== undefined;
}

function profileOf(db: Database, userId: unknown): Row {
  return db.select("profiles", SERVICE, (row) => row.id === userId)[0] ?? {};
}

const DAY_MS = 24 * 60 * 60 * 1000;
const OPEN_ACTION_ITEM_STATES = new Set(["pending", "accepted"]);

/** The figures of a workspace's dashboard, from its meetings, their action items and its members. */
function managerOverview(db: Database, workspaceId: unknown): Row {
  const now = Date.now();
  const members = db.select("workspace_members", SERVICE, (row) => row.workspace_id === workspaceId);
  const meetings = db
    .select("meetings", SERVICE, (row) => row.workspace_id === workspaceId)
    .sort((a, b) => String(b.created_at ?? "").localeCompare(String(a.created_at ?? "")));
  const meetingIds = new Set(meetings.map((meeting) => meeting.id));
  const open = db.select(
    "action_items",
    SERVICE,
    (row) => meetingIds.has(row.meeting_id) && OPEN_ACTION_ITEM_STATES.has(String(row.state ?? "pending")),
  );
  const nameOf = (userId: unknown) => {
    const profile = profileOf(db, userId);
    return String(profile.full_name || profile.email || "Member");
  };
  const shared = meetings.filter((meeting) => meeting.visibility === "workspace").length;
  return {
    members: members.length,
    meetings_this_week: meetings.filter((meeting) => now - Date.parse(String(meeting.created_at)) < 7 * DAY_MS).length,
    meetings_total: meetings.length,
    meetings_shared: shared,
    meetings_private: meetings.length - shared,
    action_items_open: open.length,
    action_items_overdue: open.filter((item) => item.proposed_due_at && Date.parse(String(item.proposed_due_at)) < now).length,
    by_member: members.map((member) => {
      const own = meetings.filter((meeting) => meeting.owner_id === member.user_id);
      return {
        user_id: member.user_id,
        name: nameOf(member.user_id),
        role: member.role,
        last_active: own[0]?.created_at ?? null,
        meetings: own.length,
      };
    }),
    recent: meetings.slice(0, 10).map((meeting) => ({
      id: meeting.id,
      title: meeting.title ?? null,
      owner_name: nameOf(meeting.owner_id),
      visibility: meeting.visibility ?? "private",
      created_at: meeting.created_at,
    })),
  };
}

type Procedure = (db: Database, userId: string, call: ScriptedCall) => ScriptedResponse;

const PROCEDURES: Record<string, Procedure> = {
  create_workspace(db, userId, call) {
    const name = String(args(call).p_name ?? "").trim();
    if (!name) return failure(400, "Workspace name can't be empty.", "22023");
    return { json: createWorkspace(db, userId, name) };
  },

  workspace_manager_overview(db, userId, call) {
    const workspaceId = args(call).p_workspace_id;
    if (!isMember(db, workspaceId, userId)) return failure(403, "not a member of this workspace", "42501");
    return { json: managerOverview(db, workspaceId) };
  },

  // Only the owner changes roles, and the owner's own role never changes this way.
  workspace_set_member_role(db, userId, call) {
    const { p_workspace_id: workspaceId, p_user_id: memberId, p_role: role } = args(call);
    if (membership(db, workspaceId, userId)?.role !== "owner") return failure(403, "only the owner can change roles", "42501");
    if (role !== "admin" && role !== "member") return failure(400, "a role is admin or member", "22023");
    const target = membership(db, workspaceId, String(memberId));
    if (!target) return failure(404, "not a member of this workspace", "P0002");
    if (target.role === "owner") return failure(400, "the owner's role can't be changed", "22023");
    db.update("workspace_members", SERVICE, (row) => row.workspace_id === workspaceId && row.user_id === memberId, { role });
    return { json: null };
  },

  // The local backend keeps no knowledge graph of its own: there is nothing to merge.
  brain_merge_member_into_workspace(db, userId, call) {
    const given = args(call);
    if (given.p_member !== userId || !isMember(db, given.p_target_workspace, userId)) {
      return failure(403, "only a member merges their own knowledge", "42501");
    }
    return { json: null };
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

/**
 * Answers a backend function: the invitation functions, the speech key from the
 * environment, else "not available".
 */
export function answerFunction(
  db: Database,
  call: ScriptedCall,
  env: NodeJS.ProcessEnv,
  onInviteLink: (email: string, token: string) => void = () => {},
): ScriptedResponse {
  const error = (status: number, message: string) => ({ status, json: { error: { message } } });
  const invite = answerInviteFunction(db, call, onInviteLink);
  if (invite) return invite;
  if (call.name !== "deepgram-token") return error(501, `${call.name} is not available in the local backend`);
  if (!call.userId) return error(401, "Not signed in");
  const key = env.DEEPGRAM_API_KEY?.trim();
  if (!key) {
    return error(500, "The local backend has no speech-to-text key: set DEEPGRAM_API_KEY before `make run`.");
  }
  return { json: { key } };
}
