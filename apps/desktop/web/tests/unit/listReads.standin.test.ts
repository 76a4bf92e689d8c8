// Lists are read whole from a backend that answers at most a thousand rows a request, as a
// hosted one does: every list read whose rows can pass that cap, each against the stand-in
// with the cap on and more rows stored than one request answers.
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn, Seed } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000b1", email: "ada@example.com", password: "correct horse battery" };
const CAP = 1000;
const HOUR = 3_600_000;

/** A UUID-shaped id, so that ids in a query string take the room real ones do. */
const uuid = (prefix: number, index: number) =>
  `${String(prefix).padStart(8, "0")}-0000-4000-8000-${String(index).padStart(12, "0")}`;
const range = (count: number) => Array.from({ length: count }, (_, index) => index);

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;

beforeAll(async () => {
  standIn = await useStandIn();
  ({ BackendClient: client } = await import("../../src/backend/client"));
}, 60_000);

async function seed(tables: Seed["tables"]) {
  standIn.reset({ users: [ADA], anyTable: true, maxRows: CAP, tables });
  await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
}

// The knowledge graph: 100 entities each mentioned in the same 40 meetings, 4,000 mentions.
const ENTITIES = range(100).map((index) => ({
  id: uuid(1, index),
  canonical_name: `Person ${index}`,
  kind: "person",
  aliases: [],
  mention_count: 100 - index,
}));
const MEETINGS = range(40).map((index) => ({
  id: uuid(2, index),
  owner_id: ADA.id,
  title: `Meeting ${index}`,
  created_at: new Date(Date.UTC(2026, 0, 1 + index)).toISOString(),
}));
const MENTIONS = ENTITIES.flatMap((entity) =>
  MEETINGS.map((meeting) => ({ entity_id: entity.id, source_id: meeting.id, source_type: "meeting" })),
);

/** `count` tracked accounts of Ada's, the nth last changed at `updatedAt(n)`. */
const accountRows = (count: number, updatedAt: (index: number) => string) =>
  range(count).map((index) => ({
    id: uuid(9, index),
    owner_id: ADA.id,
    workspace_id: null,
    name: `Account ${index}`,
    updated_at: updatedAt(index),
    open_questions: [],
    durable_facts: {},
  }));

/** `count` calendar events of Ada's, an hour apart from an hour from now, ids under `prefix`. */
const upcomingEvents = (prefix: number, count: number) =>
  range(count).map((index) => ({
    id: uuid(prefix, index),
    owner_id: ADA.id,
    title: `Event ${index}`,
    starts_at: new Date(Date.now() + (index + 1) * HOUR).toISOString(),
    ends_at: new Date(Date.now() + (index + 2) * HOUR).toISOString(),
    source: "velmor",
    deleted_at: null,
    metadata: {},
  }));

/**
 * Runs `change` on the stored rows just before the request for the rows from `offset` on of
 * `table` goes out: a row changed between two pages of one read.
 */
async function changedBetweenPages<T>(table: string, offset: number, change: () => void, read: () => Promise<T>): Promise<T> {
  const realFetch = globalThis.fetch;
  let changed = false;
  globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    if (!changed && url.pathname.endsWith(`/${table}`) && url.searchParams.get("offset") === String(offset)) {
      changed = true;
      change();
    }
    return realFetch(input, init);
  };
  try {
    const answer = await read();
    expect(changed).toBe(true);
    return answer;
  } finally {
    globalThis.fetch = realFetch;
  }
}

/** How many rows a list holds, and how many distinct ones. */
const counted = (rows: { id: string }[]) => [rows.length, new Set(rows.map((row) => row.id)).size];

interface Case {
  seed: Seed["tables"];
  /** What the read answers, reduced to what shows whether it was read whole. */
  read: () => Promise<unknown>;
  whole: unknown;
}

const cases: Record<string, Case> = {
  "the knowledge graph's mentions and meetings": {
    seed: { brain_entities: ENTITIES, meetings: MEETINGS, brain_entity_mentions: MENTIONS },
    read: async () => {
      const graph = await (await import("../../src/features/knowledge/brainApi")).readBrainGraph();
      return new Set(graph.entities.map((entity) => entity.sources.length));
    },
    whole: new Set([40]),
  },
  "the entities of one meeting": {
    seed: {
      brain_entities: range(1200).map((index) => ({ id: uuid(3, index), canonical_name: `Name ${index}`, kind: "person" })),
      brain_entity_mentions: range(1200).map((index) => ({ entity_id: uuid(3, index), source_id: "m-1", source_type: "meeting" })),
    },
    read: async () => (await (await import("../../src/features/knowledge/brainApi")).listMeetingEntities("m-1")).length,
    whole: 1200,
  },
  "the entities the insights name (up to 2,000)": {
    seed: { brain_entities: range(2100).map((index) => ({ id: uuid(4, index), canonical_name: `Name ${index}`, kind: "topic" })) },
    read: async () => (await (await import("../../src/features/knowledge/brainApi")).listBrainEntities()).length,
    whole: 2000,
  },
  "the pairs dismissed as not duplicates": {
    seed: {
      brain_duplicate_suppressions: range(1200).map((index) => ({ entity_low: uuid(5, index), entity_high: uuid(6, index) })),
    },
    read: async () => (await (await import("../../src/features/knowledge/brainApi")).listDuplicateSuppressions()).size,
    whole: 1200,
  },
  // Every summarised meeting is already read by extraction: nothing is pending. Stored in
  // opposite orders, a first page of each would leave 200 meetings to send again.
  "the meetings waiting for extraction": {
    seed: {
      summaries: range(1200).map((index) => ({ meeting_id: uuid(7, index), generated_at: "2026-01-01T00:00:00Z" })),
      brain_source_cursors: range(1200)
        .reverse()
        .map((index) => ({ source_key: uuid(7, index), source_type: "meeting" })),
    },
    read: async () => {
      const brain = await import("../../src/features/knowledge/brainApi");
      return (await brain.backfillMeetingKnowledge(5000, () => false)).total;
    },
    whole: 0,
  },
  // Paged on the time a summary was made, a meeting summarised again between two pages would
  // move past the first page, and another meeting would be left out.
  "the meetings waiting for extraction, one summarised again between two pages": {
    seed: {
      summaries: range(1200).map((index) => ({
        meeting_id: uuid(13, index),
        generated_at: new Date(Date.UTC(2026, 0, 1, 0, 0, index)).toISOString(),
      })),
    },
    read: async () => {
      const brain = await import("../../src/features/knowledge/brainApi");
      return (
        await changedBetweenPages(
          "summaries",
          CAP,
          () =>
            standIn.db.update("summaries", { kind: "service" }, (row) => row.meeting_id === uuid(13, 10), {
              generated_at: "2026-06-01T00:00:00Z",
            }),
          () => brain.backfillMeetingKnowledge(5000, () => false),
        )
      ).total;
    },
    whole: 1200,
  },
  "the calendar's events (up to 2,000)": {
    seed: {
      calendar_events: upcomingEvents(8, 2100),
    },
    read: async () => {
      const { useCalendarStore } = await import("../../src/features/calendar/calendarStore");
      await useCalendarStore.getState().load();
      return useCalendarStore.getState().events.length;
    },
    whole: 2000,
  },
  "the accounts": {
    seed: {
      accounts: accountRows(1200, () => "2026-01-01T00:00:00Z"),
    },
    read: async () => {
      const { useAccountStore } = await import("../../src/features/knowledge/accountStore");
      await useAccountStore.getState().load(ADA.id);
      return useAccountStore.getState().accounts.length;
    },
    whole: 1200,
  },
  // Paged on the time of the latest change, the account changed would move to the first page
  // already read: it would be missing, and the last of the first page read twice.
  "the accounts, one changed between two pages": {
    seed: {
      accounts: accountRows(1200, (index) => new Date(Date.UTC(2026, 0, 1, 0, 0, 1200 - index)).toISOString()),
    },
    read: async () => {
      const { useAccountStore } = await import("../../src/features/knowledge/accountStore");
      const touched = uuid(9, 1100);
      await changedBetweenPages(
        "accounts",
        CAP,
        () => standIn.db.update("accounts", { kind: "service" }, (row) => row.id === touched, { updated_at: "2026-06-01T00:00:00Z" }),
        () => useAccountStore.getState().load(ADA.id),
      );
      const accounts = useAccountStore.getState().accounts;
      return [...counted(accounts), accounts[0].id === touched];
    },
    whole: [1200, 1200, true],
  },
  // Paged on the start, an event moved earlier between two pages would be missed.
  "the calendar's events, one moved between two pages": {
    seed: {
      calendar_events: upcomingEvents(12, 1200),
    },
    read: async () => {
      const { useCalendarStore } = await import("../../src/features/calendar/calendarStore");
      const moved = uuid(12, 1100);
      const earlier = new Date(Date.now() + HOUR / 2).toISOString();
      await changedBetweenPages(
        "calendar_events",
        CAP,
        () => standIn.db.update("calendar_events", { kind: "service" }, (row) => row.id === moved, { starts_at: earlier }),
        () => useCalendarStore.getState().load(),
      );
      const events = useCalendarStore.getState().events;
      return [...counted(events), events[0].id === moved];
    },
    whole: [1200, 1200, true],
  },
  "the shares": {
    seed: {
      meeting_shares: range(1200).map((index) => ({
        id: uuid(10, index),
        owner_id: ADA.id,
        meeting_id: "m-1",
        recipient_email: `guest${index}@example.com`,
        status: "sent",
        created_at: "2026-01-01T00:00:00Z",
      })),
    },
    read: async () => {
      const { useShareStore } = await import("../../src/features/sharing/shareStore");
      await useShareStore.getState().loadShares();
      return useShareStore.getState().outgoing.length;
    },
    whole: 1200,
  },
  "the composer's attachments": {
    seed: {
      documents: range(1100).map((index) => ({
        id: uuid(11, index),
        name: `Doc ${index}`,
        storage_path: `docs/${index}.pdf`,
        meeting_id: null,
        created_at: "2026-01-01T00:00:00Z",
      })),
      document_fills: [],
    },
    read: async () => (await (await import("../../src/features/documents/emailAttachments")).listEmailAttachments()).length,
    whole: 1100,
  },
};

describe("a list longer than one request answers", { timeout: 60_000 }, () => {
  beforeEach(() => standIn.reset({ users: [ADA], anyTable: true, maxRows: CAP }));

  it.each(Object.entries(cases))("is read whole: %s", async (_name, { seed: tables, read, whole }) => {
    await seed(tables);
    expect(await read()).toEqual(whole);
  });

  it("stops at the bound it was given, and a later page's failure fails the read", async () => {
    const { readAllRows } = await import("../../src/backend/allRows");
    const asked: [number, number][] = [];
    const rows = await readAllRows<number>(
      async (from, to) => {
        asked.push([from, to]);
        return { data: range(to - from + 1), error: null };
      },
      { most: 2500 },
    );
    expect(rows).toHaveLength(2500);
    expect(asked).toEqual([
      [0, 999],
      [1000, 1999],
      [2000, 2499],
    ]);
    const pages = [{ data: [1, 2], error: null }, { data: null, error: { message: "the database is restarting" } }];
    await expect(readAllRows(async () => pages.shift() ?? { data: [], error: null })).rejects.toThrow("the database is restarting");
  });
});
