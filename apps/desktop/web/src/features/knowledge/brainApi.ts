// The interface's access to the knowledge base: reads of the graph, the procedures that
// correct it, and the backend functions that build it.
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { postFunction, postFunctionJson } from "../../backend/functions";
import { groupEntities } from "./grouping";
import { meetingsToBackfill } from "./graphRules";
import { compareNames } from "./naming";
import type { AccountKnowledge, BrainEntity, BrainGraph, EntityFact, EntityRelationship, EntitySource } from "./types";

type Row = Record<string, unknown>;

const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const timeMs = (value: unknown): number => {
  if (typeof value !== "string") return 0;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? 0 : ms;
};

function toFact(row: Row): EntityFact {
  return { id: text(row.id), predicate: text(row.predicate), claim: text(row.claim), confidence: num(row.confidence) };
}

/** A read whose failure is thrown with the backend's message. */
async function rowsOrThrow(query: PromiseLike<{ data: unknown; error: unknown }>): Promise<Row[]> {
  const { data, error } = await query;
  if (error) throw new Error(errorMessage(error));
  return Array.isArray(data) ? (data as Row[]) : [];
}

/** A query that can be asked for one page of its rows. */
type Paged = { range: (from: number, to: number) => PromiseLike<{ data: unknown[] | null; error: unknown }> };

/**
 * Every row of a list read however many one request answers (`most` at most); `query`
 * must order on something unique. A failure is thrown with the backend's message.
 */
function everyRow(query: () => Paged, most?: number): Promise<Row[]> {
  return readAllRows<Row>((from, to) => query().range(from, to), { most });
}

// A list of ids travels in the query string of a GET, and backends and proxies refuse long
// URLs (500 UUIDs come to some 19,600 characters). Each request carries at most this many
// characters of ids, which keeps the whole URL well under the common 4–8 KB limits.
const ID_CHARACTERS_PER_REQUEST = 1800;

/** The ids in consecutive groups, each within the request budget (one id at least). */
export function idChunks(ids: string[], budget = ID_CHARACTERS_PER_REQUEST): string[][] {
  const chunks: string[][] = [];
  let current: string[] = [];
  let length = 0;
  for (const id of ids) {
    // Each id costs its URL-encoded length and a separating comma.
    const cost = encodeURIComponent(id).length + 1;
    if (current.length > 0 && length + cost > budget) {
      chunks.push(current);
      current = [];
      length = 0;
    }
    current.push(id);
    length += cost;
  }
  if (current.length > 0) chunks.push(current);
  return chunks;
}

/**
 * The rows of one read per chunk of ids, in chunk order, each read whole page by page (a
 * chunk of entities can be mentioned in more meetings than one request answers); any
 * failed chunk fails the whole. `read` must order on something unique.
 */
async function rowsForIds(ids: string[], read: (chunk: string[]) => Paged): Promise<Row[]> {
  const answers = await Promise.all(idChunks(ids).map((chunk) => everyRow(() => read(chunk))));
  return answers.flat();
}

function relationshipsBetween(rows: Row[], names: Map<string, string>): EntityRelationship[] {
  return rows.flatMap((row) => {
    const fromId = text(row.from_entity_id);
    const toId = text(row.to_entity_id);
    const from = names.get(fromId);
    const to = names.get(toId);
    if (from === undefined || to === undefined) return [];
    return [{ from, to, kind: text(row.kind), from_id: fromId, to_id: toId }];
  });
}

/** The graph behind the people, entity and knowledge pages (bounded: 500 / 1,000 / 200). */
export async function readBrainGraph(): Promise<BrainGraph> {
  const { data, error } = await BackendClient.from("brain_entities")
    .select("id, canonical_name, kind, aliases, mention_count")
    .order("mention_count", { ascending: false })
    .limit(500);
  if (error) throw new Error(errorMessage(error));
  const entityRows = (data ?? []) as Row[];
  if (entityRows.length === 0) return { entities: [], relationships: [], entityCount: 0, factCount: 0 };
  const ids = entityRows.map((row) => text(row.id));

  // Every step fails the whole read: an answer with the facts or meetings missing would
  // show each entity as knowing nothing, which the user cannot tell from the truth.
  const [factRows, relationshipRows, mentionRows] = await Promise.all([
    rowsOrThrow(
      BackendClient.from("brain_facts")
        .select("id, subject_entity_id, predicate, claim, confidence, source_type, source_id")
        .eq("status", "active")
        .order("confidence", { ascending: false })
        .limit(1000),
    ),
    rowsOrThrow(
      BackendClient.from("brain_relationships").select("from_entity_id, to_entity_id, kind").eq("status", "active").limit(200),
    ),
    rowsForIds(
      ids,
      (chunk) =>
        BackendClient.from("brain_entity_mentions")
          .select("entity_id, source_id")
          .eq("source_type", "meeting")
          .in("entity_id", chunk)
          .not("source_id", "is", null)
          .order("entity_id")
          .order("source_id"),
    ),
  ]);
  const meetingIds = [...new Set(mentionRows.map((row) => text(row.source_id)).filter(Boolean))];
  const meetingRows = await rowsForIds(
    meetingIds,
    (chunk) =>
      BackendClient.from("meetings").select("id, title, recording_started_at, starts_at, created_at").in("id", chunk).order("id"),
  );
  const meetings = new Map<string, EntitySource>();
  for (const row of meetingRows) {
    const id = text(row.id);
    meetings.set(id, {
      meetingId: id,
      title: text(row.title) || "Untitled meeting",
      whenMs: timeMs(row.recording_started_at) || timeMs(row.starts_at) || timeMs(row.created_at),
    });
  }

  const factsBySubject = new Map<string, EntityFact[]>();
  for (const row of factRows) {
    const subject = text(row.subject_entity_id);
    const list = factsBySubject.get(subject) ?? [];
    list.push(toFact(row));
    factsBySubject.set(subject, list);
  }
  const sourcesByEntity = new Map<string, EntitySource[]>();
  for (const row of mentionRows) {
    const meeting = meetings.get(text(row.source_id));
    if (!meeting) continue;
    const list = sourcesByEntity.get(text(row.entity_id)) ?? [];
    if (!list.some((source) => source.meetingId === meeting.meetingId)) list.push(meeting);
    sourcesByEntity.set(text(row.entity_id), list);
  }

  const entities: BrainEntity[] = entityRows.map((row) => {
    const id = text(row.id);
    return {
      id,
      name: text(row.canonical_name),
      kind: text(row.kind),
      aliases: Array.isArray(row.aliases) ? row.aliases.filter((alias): alias is string => typeof alias === "string") : [],
      mentionCount: num(row.mention_count),
      facts: factsBySubject.get(id) ?? [],
      sources: [...(sourcesByEntity.get(id) ?? [])].sort((a, b) => b.whenMs - a.whenMs),
    };
  });
  entities.sort((a, b) => b.facts.length - a.facts.length || b.mentionCount - a.mentionCount);
  const names = new Map(entities.map((entity) => [entity.id, entity.name]));
  return {
    entities,
    relationships: relationshipsBetween(relationshipRows, names),
    entityCount: entities.length,
    factCount: factRows.length,
  };
}

export async function listBrainEntities(): Promise<Array<{ id: string; name: string; kind: string }>> {
  const rows = await everyRow(() => BackendClient.from("brain_entities").select("id, canonical_name, kind").order("id"), 2000);
  return rows.map((row) => ({ id: text(row.id), name: text(row.canonical_name), kind: text(row.kind) }));
}

export interface MeetingEntity {
  id: string;
  name: string;
  kind: string;
  mentionCount: number;
}

/** The grouped entities one meeting mentions, by kind, then mentions, then name. */
export async function listMeetingEntities(meetingId: string): Promise<MeetingEntity[]> {
  const mentions = await everyRow(() =>
    BackendClient.from("brain_entity_mentions").select("entity_id").eq("source_type", "meeting").eq("source_id", meetingId).order("entity_id"),
  );
  const ids = [...new Set(mentions.map((row) => text(row.entity_id)).filter(Boolean))];
  if (ids.length === 0) return [];
  const entityRows = await rowsForIds(ids, (chunk) =>
    BackendClient.from("brain_entities").select("id, canonical_name, kind, aliases, mention_count").in("id", chunk).order("id"),
  );
  const stored: BrainEntity[] = entityRows.map((row) => ({
    id: text(row.id),
    name: text(row.canonical_name),
    kind: text(row.kind),
    aliases: [],
    mentionCount: num(row.mention_count),
    facts: [],
    sources: [],
  }));
  return groupEntities(stored)
    .map(({ id, name, kind, mentionCount }) => ({ id, name, kind, mentionCount }))
    .sort((a, b) => compareNames(a.kind, b.kind) || b.mentionCount - a.mentionCount || compareNames(a.name, b.name));
}

/** What the knowledge base holds about one account: its facts and relationships. */
export async function readAccountKnowledge(accountId: string): Promise<AccountKnowledge> {
  const facts = await BackendClient.from("brain_facts")
    .select("id, subject_entity_id, predicate, claim, confidence, source_type, source_id")
    .eq("status", "active")
    .eq("account_id", accountId)
    .order("confidence", { ascending: false })
    .limit(150);
  if (facts.error) throw new Error(errorMessage(facts.error));
  const factRows = (facts.data ?? []) as Row[];
  // Every read fails the whole: a panel of facts without their relationships, or with every
  // subject unnamed, would show less than the account has as if that were all of it.
  const relationshipRows = await rowsOrThrow(
    BackendClient.from("brain_relationships")
      .select("from_entity_id, to_entity_id, kind")
      .eq("status", "active")
      .eq("account_id", accountId)
      .limit(60),
  );
  if (factRows.length === 0 && relationshipRows.length === 0) return { facts: [], relationships: [], entityCount: 0 };
  const ids = [
    ...new Set(
      [
        ...factRows.map((row) => text(row.subject_entity_id)),
        ...relationshipRows.flatMap((row) => [text(row.from_entity_id), text(row.to_entity_id)]),
      ].filter(Boolean),
    ),
  ];
  const entityRows = await rowsForIds(ids, (chunk) =>
    BackendClient.from("brain_entities").select("id, canonical_name, kind").in("id", chunk).order("id"),
  );
  const known = new Map(entityRows.map((row) => [text(row.id), { name: text(row.canonical_name), kind: text(row.kind) }]));
  return {
    facts: factRows.map((row) => {
      const subject = known.get(text(row.subject_entity_id));
      return {
        ...toFact(row),
        source_type: typeof row.source_type === "string" ? row.source_type : null,
        source_id: typeof row.source_id === "string" ? row.source_id : null,
        entity: subject?.name ?? "(unknown)",
        entity_id: typeof row.subject_entity_id === "string" ? row.subject_entity_id : null,
        entity_kind: subject?.kind ?? "unknown",
      };
    }),
    relationships: relationshipsBetween(relationshipRows, new Map([...known].map(([id, entity]) => [id, entity.name]))),
    entityCount: known.size,
  };
}

/**
 * Pair keys ("low|high") of the pairs the user said are not duplicates. A failure is thrown:
 * read as none, every dismissed pair would be proposed for merging again.
 */
export async function listDuplicateSuppressions(): Promise<Set<string>> {
  const rows = await everyRow(() =>
    BackendClient.from("brain_duplicate_suppressions").select("entity_low, entity_high").order("entity_low").order("entity_high"),
  );
  return new Set(rows.map((row) => `${text(row.entity_low)}|${text(row.entity_high)}`));
}

async function rpc<T>(name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await BackendClient.rpc(name, args);
  if (error) throw new Error(errorMessage(error));
  return data as T;
}

export async function mergeEntities(survivorId: string, duplicateId: string): Promise<void> {
  await rpc("merge_entities", { p_survivor: survivorId, p_duplicate: duplicateId });
}

export async function suppressDuplicate(a: string, b: string): Promise<void> {
  await rpc("suppress_duplicate", { p_a: a, p_b: b });
}

export async function updateEntity(entityId: string, change: { name?: string | null; removeAliases?: string[] | null }): Promise<void> {
  await rpc("brain_update_entity", {
    p_entity: entityId,
    p_name: change.name ?? null,
    p_remove_aliases: change.removeAliases ?? null,
  });
}

export async function removeFact(factId: string): Promise<void> {
  await rpc("brain_remove_fact", { p_fact: factId });
}

export async function deleteEntity(entityId: string): Promise<void> {
  await rpc("brain_delete_entity", { p_entity: entityId });
}

export async function deleteEntities(entityIds: string[], blockEmails: boolean): Promise<{ deleted: number; blocked: number }> {
  const result = await rpc<Row | null>("brain_delete_entities", { p_entity_ids: entityIds, p_block_emails: blockEmails });
  return { deleted: num(result?.deleted), blocked: num(result?.blocked) };
}

/** Which of these stored entities still exist (after a delete that reported fewer gone). */
export async function remainingEntityIds(ids: string[]): Promise<Set<string>> {
  const rows = await rowsForIds(ids, (chunk) => BackendClient.from("brain_entities").select("id").in("id", chunk).order("id"));
  return new Set(rows.map((row) => text(row.id)));
}

export async function splitEntity(
  entityId: string,
  newName: string,
  moveFactIds: string[] | null,
  moveAliases: string[] | null,
): Promise<string> {
  const id = await rpc<unknown>("brain_split_entity", {
    p_entity: entityId,
    p_new_name: newName,
    p_move_fact_ids: moveFactIds,
    p_move_aliases: moveAliases,
  });
  return text(id);
}

/** Copies the member's knowledge into a team workspace they joined. */
export async function mergeMemberIntoWorkspace(memberId: string, workspaceId: string): Promise<void> {
  await rpc("brain_merge_member_into_workspace", { p_member: memberId, p_target_workspace: workspaceId });
}

/** An extraction failure, with the HTTP status when the backend answered one. */
export class ExtractionError extends Error {
  constructor(
    message: string,
    readonly status: number | null,
  ) {
    super(message);
    this.name = "ExtractionError";
  }
}

/** Asks the backend to read one meeting into the knowledge base. */
export async function extractMeetingKnowledge(meetingId: string): Promise<void> {
  try {
    await postFunction("brain-extract", { meeting_id: meetingId });
  } catch (error) {
    const status = (error as { status?: unknown }).status;
    throw new ExtractionError(errorMessage(error), typeof status === "number" ? status : null);
  }
}

export interface SynthesisReply {
  skipped?: boolean;
  insights_created?: number;
  [key: string]: unknown;
}

export async function synthesizeBrain(scope: string): Promise<SynthesisReply> {
  return postFunctionJson<SynthesisReply>("brain-synthesize", { scope });
}

/**
 * Sends summarised meetings not yet read by extraction, one at a time, failures skipped;
 * stops once `current` no longer holds (the user who asked has signed out).
 */
export async function backfillMeetingKnowledge(
  limit = 100,
  current: () => boolean = () => true,
): Promise<{ processed: number; total: number }> {
  // Paged on the meeting, which a summary made again between two pages does not move; the
  // oldest summaries are still sent first.
  const summaries = await everyRow(() =>
    BackendClient.from("summaries")
      .select("meeting_id, generated_at")
      .not("generated_at", "is", null)
      .order("meeting_id")
      .order("generated_at"),
  );
  summaries.sort((a, b) => text(a.generated_at).localeCompare(text(b.generated_at)));
  // Read as none, a failure would send every summarised meeting for extraction again.
  const cursors = await everyRow(() =>
    BackendClient.from("brain_source_cursors").select("source_key").eq("source_type", "meeting").order("source_key"),
  );
  const pending = meetingsToBackfill(
    summaries.map((row) => text(row.meeting_id)).filter(Boolean),
    cursors.map((row) => text(row.source_key)),
    limit,
  );
  let processed = 0;
  for (const meetingId of pending) {
    if (!current()) break;
    processed++;
    try {
      await extractMeetingKnowledge(meetingId);
    } catch {
      // one meeting that fails does not hold up the others; the next warm-up retries it
    }
  }
  return { processed, total: pending.length };
}

/** The users whose warm-up ran to its end on this page. */
const warmedUpFor = new Set<string>();

/**
 * Once per user and page load: read new meetings into the knowledge base, then synthesise.
 * Silent. It is the user's: once `current` no longer holds (another user signed in) the rest
 * is dropped, and the user's next sign-in starts it again.
 */
export async function warmUpBrain(userId: string, current: () => boolean = () => true): Promise<void> {
  if (warmedUpFor.has(userId)) return;
  warmedUpFor.add(userId);
  try {
    await backfillMeetingKnowledge(50, current);
  } catch {
    // the warm-up never troubles the user
  }
  if (!current()) {
    warmedUpFor.delete(userId);
    return;
  }
  try {
    await synthesizeBrain("personal");
  } catch {
    // likewise
  }
}
