// The signed-in user's row of table "profiles", as the pages read it.

export interface PendingProfileFact {
  id: string;
  key: string;
  value: string;
  source_meeting_id: string | null;
  source_doc_id: string | null;
  created_at: string;
}

export interface DismissedProfileFact {
  key: string;
  value: string;
  dismissed_at: string;
}

export type AccountType = "personal" | "business";

export interface UserProfile {
  id: string;
  email: string | null;
  fullName: string | null;
  avatarUrl: string | null;
  timeZone: string | null;
  businessContext: unknown;
  profileFacts: Record<string, string>;
  profileFactsPending: PendingProfileFact[];
  profileFactsDismissed: DismissedProfileFact[];
  accountType: AccountType | null;
  onboardingCompletedAt: string | null;
  privacyMode: boolean;
  emailSignature: string | null;
}

type Row = Record<string, unknown>;

function isObject(value: unknown): value is Row {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function stringOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function profileFacts(value: unknown): Record<string, string> {
  if (!isObject(value)) return {};
  const facts: Record<string, string> = {};
  for (const [key, fact] of Object.entries(value)) {
    if (fact === null || fact === undefined) continue;
    facts[key] = typeof fact === "string" ? fact : JSON.stringify(fact);
  }
  return facts;
}

function pendingFacts(value: unknown, now: string): PendingProfileFact[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (entry): entry is Row =>
        isObject(entry) &&
        typeof entry.id === "string" &&
        typeof entry.key === "string" &&
        typeof entry.value === "string",
    )
    .map((entry) => ({
      id: entry.id as string,
      key: entry.key as string,
      value: entry.value as string,
      source_meeting_id: stringOrNull(entry.source_meeting_id),
      source_doc_id: stringOrNull(entry.source_doc_id),
      created_at: typeof entry.created_at === "string" ? entry.created_at : now,
    }));
}

function dismissedFacts(value: unknown, now: string): DismissedProfileFact[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (entry): entry is Row => isObject(entry) && typeof entry.key === "string" && typeof entry.value === "string",
    )
    .map((entry) => ({
      key: entry.key as string,
      value: entry.value as string,
      dismissed_at: typeof entry.dismissed_at === "string" ? entry.dismissed_at : now,
    }));
}

export function mapUserProfile(row: Row, now: Date = new Date()): UserProfile {
  const nowIso = now.toISOString();
  const accountType = row.account_type === "personal" || row.account_type === "business" ? row.account_type : null;
  return {
    id: String(row.id),
    email: stringOrNull(row.email),
    fullName: stringOrNull(row.full_name),
    avatarUrl: stringOrNull(row.avatar_url),
    timeZone: stringOrNull(row.time_zone),
    businessContext: row.business_context ?? null,
    profileFacts: profileFacts(row.profile_facts),
    profileFactsPending: pendingFacts(row.profile_facts_pending, nowIso),
    profileFactsDismissed: dismissedFacts(row.profile_facts_dismissed, nowIso),
    accountType,
    onboardingCompletedAt: stringOrNull(row.onboarding_completed_at),
    privacyMode: row.privacy_mode === true,
    emailSignature: stringOrNull(row.email_signature),
  };
}
