// The key terms a recording hands the speech-to-text service: names and jargon from the
// user's profile, the meeting's account and recent action items, so the service spells
// them the way the user does.
import { BackendClient } from "../../backend/client";

const STOP_WORDS = new Set(
  "The A An And Or But If When Where What Why How This That These Those I You We They He She It Our Their His Her My Your Yes No Will Would Should Could Can May Might Must".split(
    " ",
  ),
);

const CAPITALIZED = /\b([A-Z][A-Za-z0-9]{2,}(?:[A-Z][A-Za-z0-9]+)*|[A-Z]{2,})\b/g;

/** Capitalised words and acronyms of `text`, unique, in order of first appearance, minus common words. */
export function capitalizedTerms(text: string): string[] {
  const seen = new Set<string>();
  for (const match of text.matchAll(CAPITALIZED)) {
    const term = match[1];
    if (!STOP_WORDS.has(term)) seen.add(term);
  }
  return [...seen];
}

export const MAX_KEY_TERMS = 50;

export interface KeyTermSources {
  profileFacts: Record<string, unknown> | null;
  accountName: string | null;
  accountFacts: Record<string, unknown> | null;
  actionItemTitles: string[];
}

/** The ordered, de-duplicated terms of 2 to 40 characters, at most 50. */
export function collectKeyTerms(sources: KeyTermSources): string[] {
  const terms = new Set<string>();
  const add = (term: string) => {
    const trimmed = term.trim();
    if (trimmed.length >= 2 && trimmed.length <= 40) terms.add(trimmed);
  };
  for (const [key, value] of Object.entries(sources.profileFacts ?? {})) {
    add(key.replaceAll("_", " "));
    if (typeof value === "string") capitalizedTerms(value).forEach(add);
  }
  if (sources.accountName) add(sources.accountName);
  for (const value of Object.values(sources.accountFacts ?? {})) {
    if (typeof value === "string") capitalizedTerms(value).forEach(add);
  }
  for (const title of sources.actionItemTitles) capitalizedTerms(title).forEach(add);
  return [...terms].slice(0, MAX_KEY_TERMS);
}

function asObject(value: unknown): Record<string, unknown> | null {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** The key terms for this user's meeting; any failure answers an empty list. */
export async function extractKeyTerms(userId: string, meetingId: string): Promise<string[]> {
  try {
    const [profile, meeting, items] = await Promise.all([
      BackendClient.from("profiles").select("profile_facts, business_context").eq("id", userId).maybeSingle(),
      BackendClient.from("meetings").select("account_id").eq("id", meetingId).maybeSingle(),
      BackendClient.from("action_items").select("title").order("created_at", { ascending: false }).limit(20),
    ]);
    const accountId = (meeting.data as { account_id?: string | null } | null)?.account_id ?? null;
    type AccountRow = { name?: unknown; durable_facts?: unknown };
    let account: AccountRow | null = null;
    if (accountId) {
      const { data } = await BackendClient.from("accounts").select("name, durable_facts").eq("id", accountId).maybeSingle();
      account = (data as AccountRow | null) ?? null;
    }
    return collectKeyTerms({
      profileFacts: asObject((profile.data as { profile_facts?: unknown } | null)?.profile_facts),
      accountName: typeof account?.name === "string" ? account.name : null,
      accountFacts: asObject(account?.durable_facts),
      actionItemTitles: ((items.data ?? []) as { title?: unknown }[])
        .map((item) => item.title)
        .filter((title): title is string => typeof title === "string"),
    });
  } catch {
    return [];
  }
}
