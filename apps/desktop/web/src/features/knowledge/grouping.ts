import { compareNames, normalizeName } from "./naming";
import type { BrainEntity, EntityFact, EntitySource, GroupedEntity } from "./types";

/** Strongest first: more facts, then more mentions, then by name. */
export function compareEntries(
  a: Pick<BrainEntity, "facts" | "mentionCount" | "name">,
  b: Pick<BrainEntity, "facts" | "mentionCount" | "name">,
): number {
  return b.facts.length - a.facts.length || b.mentionCount - a.mentionCount || compareNames(a.name, b.name);
}

/** Newest first; equal times keep their order (the sort is stable). */
export function newestFirst(sources: EntitySource[]): EntitySource[] {
  return [...sources].sort((a, b) => b.whenMs - a.whenMs);
}

function groupKey(entity: BrainEntity): string {
  const normalized = normalizeName(entity.name);
  // A name without letters or digits says nothing about identity: such an entity stands alone.
  return normalized ? `${entity.kind}|${normalized}` : `id:${entity.id}`;
}

function pickRepresentative(members: BrainEntity[]): BrainEntity {
  let best = members[0];
  for (const member of members.slice(1)) {
    const better =
      member.facts.length - best.facts.length ||
      member.mentionCount - best.mentionCount ||
      member.name.length - best.name.length;
    if (better > 0) best = member;
  }
  return best;
}

function mergeGroup(members: BrainEntity[]): GroupedEntity {
  const representative = pickRepresentative(members);
  const facts: EntityFact[] = [];
  const factIds = new Set<string>();
  const sources: EntitySource[] = [];
  const meetingIds = new Set<string>();
  const aliases: string[] = [];
  const addAlias = (alias: string) => {
    if (alias !== representative.name && !aliases.includes(alias)) aliases.push(alias);
  };
  for (const member of members) {
    for (const fact of member.facts) {
      if (factIds.has(fact.id)) continue;
      factIds.add(fact.id);
      facts.push(fact);
    }
    for (const source of member.sources) {
      if (meetingIds.has(source.meetingId)) continue;
      meetingIds.add(source.meetingId);
      sources.push(source);
    }
  }
  for (const member of members) member.aliases.forEach(addAlias);
  for (const member of members) if (member !== representative) addAlias(member.name);
  return {
    id: representative.id,
    name: representative.name,
    kind: representative.kind,
    aliases,
    mentionCount: members.reduce((sum, member) => sum + member.mentionCount, 0),
    facts,
    sources: newestFirst(sources),
    memberIds: members.map((member) => member.id),
    memberNames: members.map((member) => member.name),
  };
}

/** Stored entities of one kind and normalised name become one entry. */
export function groupEntities(entities: BrainEntity[]): GroupedEntity[] {
  const groups = new Map<string, BrainEntity[]>();
  for (const entity of entities) {
    const key = groupKey(entity);
    const members = groups.get(key);
    if (members) members.push(entity);
    else groups.set(key, [entity]);
  }
  return [...groups.values()].map(mergeGroup).sort(compareEntries);
}
