// How each action on the user's profile context changes its columns. Every write re-reads
// the columns first and applies one of these to what is stored now, so that a suggestion the
// backend added in the meantime is kept (see profileContextApi.ts).

export interface PendingFact {
  id: string;
  key: string;
  value: string;
  source_meeting_id: string | null;
  source_doc_id: string | null;
  created_at: string;
}

export interface DismissedFact {
  key: string;
  value: string;
  dismissed_at: string;
}

export interface ProfileFactColumns {
  profile_facts: Record<string, string>;
  profile_facts_pending: PendingFact[];
  profile_facts_dismissed: DismissedFact[];
}

export type ColumnChange = Partial<ProfileFactColumns>;

function asRecord(value: unknown): Record<string, string> {
  if (!value || typeof value !== "object" || Array.isArray(value)) return {};
  const out: Record<string, string> = {};
  for (const [key, item] of Object.entries(value)) out[key] = typeof item === "string" ? item : JSON.stringify(item);
  return out;
}

/** The three columns from a stored row, each defaulting to empty. */
export function readFactColumns(row: Record<string, unknown> | null | undefined): ProfileFactColumns {
  return {
    profile_facts: asRecord(row?.profile_facts),
    profile_facts_pending: Array.isArray(row?.profile_facts_pending) ? (row.profile_facts_pending as PendingFact[]) : [],
    profile_facts_dismissed: Array.isArray(row?.profile_facts_dismissed)
      ? (row.profile_facts_dismissed as DismissedFact[])
      : [],
  };
}

export function setFact(columns: ProfileFactColumns, key: string, value: string): ColumnChange {
  return { profile_facts: { ...columns.profile_facts, [key]: value } };
}

export function removeFact(columns: ProfileFactColumns, key: string, now: string): ColumnChange {
  const { [key]: value, ...rest } = columns.profile_facts;
  return {
    profile_facts: rest,
    profile_facts_dismissed: [...columns.profile_facts_dismissed, { key, value: value ?? "", dismissed_at: now }],
  };
}

export function keepSuggestion(columns: ProfileFactColumns, suggestion: PendingFact, value: string): ColumnChange {
  return {
    profile_facts: { ...columns.profile_facts, [suggestion.key]: value },
    profile_facts_pending: columns.profile_facts_pending.filter((item) => item.id !== suggestion.id),
  };
}

export function dropSuggestion(columns: ProfileFactColumns, suggestion: PendingFact, now: string): ColumnChange {
  return {
    profile_facts_pending: columns.profile_facts_pending.filter((item) => item.id !== suggestion.id),
    profile_facts_dismissed: [
      ...columns.profile_facts_dismissed,
      { key: suggestion.key, value: suggestion.value, dismissed_at: now },
    ],
  };
}

/**
 * Drops the suggestions the user saw. Ones the backend added after the page showed the
 * list stay pending rather than being dropped unseen.
 */
export function dismissSuggestions(columns: ProfileFactColumns, seen: PendingFact[], now: string): ColumnChange {
  const seenIds = new Set(seen.map((item) => item.id));
  const dropped = columns.profile_facts_pending.filter((item) => seenIds.has(item.id));
  return {
    profile_facts_pending: columns.profile_facts_pending.filter((item) => !seenIds.has(item.id)),
    profile_facts_dismissed: [
      ...columns.profile_facts_dismissed,
      ...dropped.map((item) => ({ key: item.key, value: item.value, dismissed_at: now })),
    ],
  };
}

/**
 * Removes one dropped entry. The position shown may have shifted since the page read the
 * list, so the entry is found again by its content, preferring the same position.
 */
export function allowAgain(columns: ProfileFactColumns, shown: DismissedFact, index: number): ColumnChange {
  const list = columns.profile_facts_dismissed;
  const same = (item: DismissedFact | undefined) =>
    !!item && item.key === shown.key && item.value === shown.value && item.dismissed_at === shown.dismissed_at;
  const at = same(list[index]) ? index : list.findIndex(same);
  if (at < 0) return {};
  return { profile_facts_dismissed: [...list.slice(0, at), ...list.slice(at + 1)] };
}
