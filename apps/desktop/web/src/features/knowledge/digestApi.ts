// The two digest tables: owners' per-member policies and each member's own preferences.
// A backend without these tables is a normal state: reads answer "nothing stored", writes
// answer DigestPrefsNotDeployedError so that a page can show a notice instead of an error.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";

export interface DigestPolicy {
  workspace_id: string;
  member_user_id: string;
  allowed_categories: string[];
  allowed_source_user_ids: string[];
  set_by: string | null;
  updated_at: string | null;
}

export interface DigestPrefs {
  user_id: string;
  workspace_id: string;
  digest_enabled: boolean;
  muted_categories: string[];
  muted_source_user_ids: string[];
  updated_at: string | null;
}

export class DigestPrefsNotDeployedError extends Error {
  constructor() {
    super("Digest preferences aren't deployed yet (D-P1 migration pending).");
    this.name = "DigestPrefsNotDeployedError";
  }
}

/**
 * The table does not exist: "42P01" from the database itself, "PGRST205" from the REST
 * layer when the table is missing from its schema cache (what a hosted backend answers).
 */
export function isTableMissing(error: unknown): boolean {
  const code = (error as { code?: unknown } | null)?.code;
  return code === "42P01" || code === "PGRST205";
}

const POLICY_COLUMNS = "workspace_id, member_user_id, allowed_categories, allowed_source_user_ids, set_by, updated_at";
const PREFS_COLUMNS = "user_id, workspace_id, digest_enabled, muted_categories, muted_source_user_ids, updated_at";

const list = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);

function signedInUserId(): string {
  const id = useAuthStore.getState().user?.id;
  if (!id) throw new Error("Not signed in");
  return id;
}

export async function listDigestPolicies(workspaceId: string): Promise<DigestPolicy[]> {
  const { data, error } = await BackendClient.from("workspace_digest_policy").select(POLICY_COLUMNS).eq("workspace_id", workspaceId);
  if (error) {
    if (isTableMissing(error)) return [];
    throw new Error(errorMessage(error));
  }
  return ((data ?? []) as Record<string, unknown>[]).map((row) => ({
    ...(row as unknown as DigestPolicy),
    allowed_categories: list(row.allowed_categories),
    allowed_source_user_ids: list(row.allowed_source_user_ids),
  }));
}

export async function saveDigestPolicy(input: {
  workspaceId: string;
  memberUserId: string;
  allowedCategories: string[];
  allowedSourceUserIds: string[];
}): Promise<void> {
  const setBy = signedInUserId();
  const { error } = await BackendClient.from("workspace_digest_policy").upsert(
    {
      workspace_id: input.workspaceId,
      member_user_id: input.memberUserId,
      allowed_categories: input.allowedCategories,
      allowed_source_user_ids: input.allowedSourceUserIds,
      set_by: setBy,
    },
    { onConflict: "workspace_id,member_user_id" },
  );
  if (error) throw isTableMissing(error) ? new DigestPrefsNotDeployedError() : new Error(errorMessage(error));
}

export async function clearDigestPolicy(workspaceId: string, memberUserId: string): Promise<void> {
  const { error } = await BackendClient.from("workspace_digest_policy")
    .delete()
    .eq("workspace_id", workspaceId)
    .eq("member_user_id", memberUserId);
  if (error && !isTableMissing(error)) throw new Error(errorMessage(error));
}

export async function getDigestPrefs(workspaceId: string): Promise<DigestPrefs | null> {
  const { data, error } = await BackendClient.from("user_digest_prefs")
    .select(PREFS_COLUMNS)
    .eq("workspace_id", workspaceId)
    .limit(1)
    .maybeSingle();
  if (error) {
    if (isTableMissing(error)) return null;
    throw new Error(errorMessage(error));
  }
  if (!data) return null;
  const row = data as Record<string, unknown>;
  return {
    ...(row as unknown as DigestPrefs),
    digest_enabled: row.digest_enabled !== false,
    muted_categories: list(row.muted_categories),
    muted_source_user_ids: list(row.muted_source_user_ids),
  };
}

export async function saveDigestPrefs(input: {
  workspaceId: string;
  digestEnabled: boolean;
  mutedCategories: string[];
  mutedSourceUserIds: string[];
}): Promise<void> {
  const userId = signedInUserId();
  const { error } = await BackendClient.from("user_digest_prefs").upsert(
    {
      user_id: userId,
      workspace_id: input.workspaceId,
      digest_enabled: input.digestEnabled,
      muted_categories: input.mutedCategories,
      muted_source_user_ids: input.mutedSourceUserIds,
    },
    { onConflict: "user_id,workspace_id" },
  );
  if (error) throw isTableMissing(error) ? new DigestPrefsNotDeployedError() : new Error(errorMessage(error));
}
