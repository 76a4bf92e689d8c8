import type { EntityRelationship, GroupedEntity } from "./types";

/** The relationships naming the entry (its name, an alias or a member's name), any case. */
export function relationshipsOf(entry: GroupedEntity, relationships: EntityRelationship[]): EntityRelationship[] {
  const names = new Set([entry.name, ...entry.aliases, ...entry.memberNames].map((name) => name.toLowerCase()));
  return relationships.filter(
    (relationship) => names.has(relationship.from.toLowerCase()) || names.has(relationship.to.toLowerCase()),
  );
}

/** The entry a route id opens: the one holding it as a member, else the one with that id. */
export function entryForId(entries: GroupedEntity[], id: string): GroupedEntity | undefined {
  return entries.find((entry) => entry.memberIds.includes(id)) ?? entries.find((entry) => entry.id === id);
}

/** Meetings with a summary but no extraction cursor yet, first `limit` of them, each once. */
export function meetingsToBackfill(summarized: string[], extracted: Iterable<string>, limit: number): string[] {
  const done = new Set(extracted);
  const pending = [...new Set(summarized)].filter((id) => !done.has(id));
  return pending.slice(0, Math.max(0, limit));
}

/** Noun of an entity kind in counts and dialogs. */
export function kindNoun(kind: string, count: number): string {
  const nouns: Record<string, [string, string]> = {
    person: ["person", "people"],
    company: ["company", "companies"],
  };
  const [singular, plural] = nouns[kind] ?? ["entity", "entities"];
  return count === 1 ? singular : plural;
}

/** Entries whose name, an alias or a member name contains the query (trimmed, any case). */
export function searchEntries(entries: GroupedEntity[], query: string): GroupedEntity[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return entries;
  return entries.filter((entry) =>
    [entry.name, ...entry.aliases, ...entry.memberNames].some((name) => name.toLowerCase().includes(needle)),
  );
}
