// What the local backend knows of the hosted backend's schema: every table exists (empty
// until written); tables that belong to one user are visible only to that user, through
// the column that names them, and the rest only to signed-in users.
import type { Seed } from "../types";

/** Per-user tables and the column that names their user. */
const OWNER_COLUMNS: Record<string, string> = {
  profiles: "id",
  workspaces: "owner_id",
  workspace_members: "user_id",
  meetings: "owner_id",
  tasks: "owner_id",
  calendar_events: "owner_id",
  documents: "owner_id",
  accounts: "owner_id",
  meeting_field_captures: "owner_id",
  meeting_shares: "owner_id",
  notifications: "user_id",
  email_ingest_prefs: "user_id",
  user_digest_prefs: "user_id",
  legal_acceptances: "user_id",
  consent_attestations: "user_id",
  mfa_phone_factors: "user_id",
  mfa_verified_sessions: "user_id",
  audit_log: "actor_user_id",
  external_calendar_connections_public: "user_id",
  integration_connections_public: "user_id",
};

export const LOCAL_SCHEMA: Seed = {
  anyTable: true,
  unownedTables: "signed-in",
  ownerColumns: OWNER_COLUMNS,
  defaults: {
    "*": { created_at: "$now" },
    legal_acceptances: { accepted_at: "$now" },
    meetings: { owner_id: "$auth.uid", source: "local" },
    tasks: { owner_id: "$auth.uid" },
  },
  // Members read their workspaces and the accounts tracked in them; owners and admins
  // manage the members and invitations.
  memberAccess: {
    workspaces: [{ column: "id", members: "workspace_members", memberColumn: "workspace_id" }],
    accounts: [{ column: "workspace_id", members: "workspace_members", memberColumn: "workspace_id" }],
    workspace_members: [
      { column: "workspace_id", members: "workspace_members", memberColumn: "workspace_id", roles: ["owner", "admin"], write: true },
    ],
    workspace_invites: [
      { column: "workspace_id", members: "workspace_members", memberColumn: "workspace_id", roles: ["owner", "admin"], write: true },
    ],
  },
  foreignKeys: {
    workspace_members: { workspace_id: "workspaces.id", user_id: "profiles.id" },
    transcripts: { meeting_id: "meetings.id" },
    meeting_shares: { meeting_id: "meetings.id" },
    summaries: { meeting_id: "meetings.id" },
    documents: { meeting_id: "meetings.id" },
  },
  // Memberships and invitations are made by the workspace procedures and functions alone.
  backendInserts: ["workspace_members", "workspace_invites"],
  buckets: { documents: {} },
  builtinFunctions: ["analyze-document"],
  auth: {
    autoconfirm: true,
    minPasswordLength: 12,
    newUserRows: [
      { table: "profiles", row: { id: "$user.id", email: "$user.email", full_name: "$user.user_metadata.full_name" } },
    ],
  },
};
