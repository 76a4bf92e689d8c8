// The knowledge base's reads, procedures and functions, the account store, the digest tables
// and the profile writes, against the backend stand-in through the real backend client.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Seed } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

const ME = { id: "11111111-1111-4111-8111-111111111111", email: "me@example.com", password: "my long password" };
const service = { kind: "service" } as const;

let standIn: BackendStandIn;
let brain: typeof import("./brainApi");
let digest: typeof import("./digestApi");
let profileApi: typeof import("./profileContextApi");
let facts: typeof import("./profileFacts");
let accounts: typeof import("./accountStore");
let toasts: typeof import("../../stores/toastStore");

const baseSeed: Seed = {
  users: [ME],
  anyTable: true,
  foreignKeys: { brain_insights: { account_id: "accounts.id" } },
};

function seed(tables: Seed["tables"], extra: Partial<Seed> = {}) {
  standIn.db.reset({ ...baseSeed, ...extra, tables });
}

beforeAll(async () => {
  standIn = await useStandIn(baseSeed);
  brain = await import("./brainApi");
  digest = await import("./digestApi");
  profileApi = await import("./profileContextApi");
  facts = await import("./profileFacts");
  accounts = await import("./accountStore");
  toasts = await import("../../stores/toastStore");
  const { useAuthStore } = await import("../../stores/authStore");
  await useAuthStore.getState().init();
  const result = await useAuthStore.getState().signIn({ email: ME.email, password: ME.password });
  expect(result.ok).toBe(true);
  // Loading the modules beside a stand-in takes a while on a busy machine.
}, 30_000);

beforeEach(() => toasts.useToastStore.getState().clear());

describe("readBrainGraph", () => {
  it("attaches facts and sources, orders entities and drops relationships to unknown ends", async () => {
    seed({
      brain_entities: [
        { id: "e1", canonical_name: "Ann", kind: "person", aliases: "not a list", mention_count: 9 },
        { id: "e2", canonical_name: "Harbor", kind: "company", aliases: ["Harbor Co"], mention_count: 1 },
      ],
      brain_facts: [
        { id: "f1", subject_entity_id: "e2", predicate: "p", claim: "low", confidence: 0.2, status: "active" },
        { id: "f2", subject_entity_id: "e2", predicate: "p", claim: "high", confidence: 0.9, status: "active" },
        { id: "f3", subject_entity_id: "e1", predicate: "p", claim: "gone", confidence: 1, status: "retracted" },
      ],
      brain_relationships: [
        { from_entity_id: "e1", to_entity_id: "e2", kind: "works_at", status: "active" },
        { from_entity_id: "e1", to_entity_id: "e9", kind: "knows", status: "active" },
      ],
      brain_entity_mentions: [
        { entity_id: "e1", source_type: "meeting", source_id: "m1" },
        { entity_id: "e1", source_type: "meeting", source_id: "m2" },
        { entity_id: "e1", source_type: "meeting", source_id: "m2" },
        { entity_id: "e1", source_type: "meeting", source_id: "m-missing" },
      ],
      meetings: [
        { id: "m1", title: "Kickoff", owner_id: ME.id, starts_at: "2026-01-01T10:00:00Z", created_at: "2025-12-01T00:00:00Z" },
        { id: "m2", title: null, owner_id: ME.id, recording_started_at: "2026-02-01T10:00:00Z", created_at: "2025-12-01T00:00:00Z" },
      ],
    });
    const graph = await brain.readBrainGraph();
    expect(graph.entities.map((e) => [e.id, e.facts.map((f) => f.claim)])).toEqual([
      ["e2", ["high", "low"]],
      ["e1", []],
    ]);
    expect(graph.entities[1].aliases).toEqual([]);
    expect(graph.entities[1].sources).toEqual([
      { meetingId: "m2", title: "Untitled meeting", whenMs: Date.parse("2026-02-01T10:00:00Z") },
      { meetingId: "m1", title: "Kickoff", whenMs: Date.parse("2026-01-01T10:00:00Z") },
    ]);
    expect(graph.relationships).toEqual([{ from: "Ann", to: "Harbor", kind: "works_at", from_id: "e1", to_id: "e2" }]);
    expect([graph.entityCount, graph.factCount]).toEqual([2, 2]);
  });

  it("reads 500 entities' meetings in requests of bounded length from a backend that refuses long URLs", async () => {
    const uuid = (prefix: string, index: number) => `${prefix}${String(index).padStart(7, "0")}-0000-4000-8000-000000000000`;
    const entityIds = Array.from({ length: 500 }, (_, index) => uuid("e", index));
    const meetingIds = Array.from({ length: 300 }, (_, index) => uuid("m", index));
    seed({
      brain_entities: entityIds.map((id, index) => ({ id, canonical_name: `P${index}`, kind: "person", aliases: [], mention_count: 1 })),
      brain_entity_mentions: entityIds.map((id, index) => ({
        entity_id: id,
        source_type: "meeting",
        source_id: meetingIds[index % meetingIds.length],
      })),
      meetings: meetingIds.map((id, index) => ({ id, title: `Meeting ${index}`, owner_id: ME.id, created_at: "2026-01-01T10:00:00Z" })),
    });
    // A proxy in front of the backend that answers 414 to a long request line, as many do.
    const realFetch = globalThis.fetch;
    const lengths: number[] = [];
    const spy = vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      lengths.push(url.length);
      if (url.length > 4096) return new Response("URI Too Long", { status: 414 });
      return realFetch(input, init);
    });
    try {
      const graph = await brain.readBrainGraph();
      expect(graph.entities).toHaveLength(500);
      expect(graph.entities.every((entity) => entity.sources.length === 1)).toBe(true);
      const last = graph.entities.find((entity) => entity.id === entityIds[499]);
      expect(last?.sources.map((source) => source.title)).toEqual([`Meeting ${499 % 300}`]);
      expect(Math.max(...lengths)).toBeLessThan(4096);
    } finally {
      spy.mockRestore();
    }
  });

  it.each(["brain_facts", "brain_relationships", "brain_entity_mentions", "meetings"])(
    "throws when the read of %s fails, rather than answering entities that know nothing",
    async (table) => {
      seed(
        {
          brain_entities: [{ id: "e1", canonical_name: "Ann", kind: "person", aliases: [], mention_count: 1 }],
          brain_entity_mentions: [{ entity_id: "e1", source_type: "meeting", source_id: "m1" }],
          meetings: [{ id: "m1", title: "Kickoff", owner_id: ME.id, created_at: "2026-01-01T10:00:00Z" }],
        },
        { tableFailures: { [table]: { code: "57014", message: "statement timeout" } } },
      );
      await expect(brain.readBrainGraph()).rejects.toThrow("statement timeout");
    },
  );

  it("cuts ids into groups within the budget, never leaving one out", () => {
    const ids = ["aaaa", "bbbb", "cccc", "d", "a b"];
    expect(brain.idChunks(ids, 10)).toEqual([["aaaa", "bbbb"], ["cccc", "d"], ["a b"]]);
    expect(brain.idChunks(["longer than the budget"], 5)).toEqual([["longer than the budget"]]);
    expect(brain.idChunks([])).toEqual([]);
  });

  it("answers an empty graph without entities and throws a failed entity read", async () => {
    seed({});
    await expect(brain.readBrainGraph()).resolves.toEqual({ entities: [], relationships: [], entityCount: 0, factCount: 0 });
    seed({}, { tableFailures: { brain_entities: { code: "42501", message: "permission denied" } } });
    await expect(brain.readBrainGraph()).rejects.toThrow("permission denied");
  });
});

describe("other reads", () => {
  it("lists a meeting's grouped entities by kind, mentions and name", async () => {
    seed({
      brain_entity_mentions: [
        { entity_id: "p1", source_type: "meeting", source_id: "m1" },
        { entity_id: "p2", source_type: "meeting", source_id: "m1" },
        { entity_id: "c1", source_type: "meeting", source_id: "m1" },
        { entity_id: "p3", source_type: "meeting", source_id: "other" },
      ],
      brain_entities: [
        { id: "p1", canonical_name: "Ann Lee", kind: "person", mention_count: 1 },
        { id: "p2", canonical_name: "ann lee", kind: "person", mention_count: 3 },
        { id: "c1", canonical_name: "Harbor", kind: "company", mention_count: 1 },
        { id: "p3", canonical_name: "Zed", kind: "person", mention_count: 1 },
      ],
    });
    expect(await brain.listMeetingEntities("m1")).toEqual([
      { id: "c1", name: "Harbor", kind: "company", mentionCount: 1 },
      { id: "p2", name: "ann lee", kind: "person", mentionCount: 4 },
    ]);
    expect(await brain.listMeetingEntities("none")).toEqual([]);
  });

  it("reads an account's knowledge with unknown subjects named as such", async () => {
    seed({
      brain_facts: [
        { id: "f1", account_id: "a1", subject_entity_id: "e1", predicate: "p", claim: "c", confidence: 0.5, status: "active" },
        { id: "f2", account_id: "a1", subject_entity_id: "gone", predicate: "p", claim: "d", confidence: 0.4, status: "active" },
      ],
      brain_relationships: [
        { account_id: "a1", from_entity_id: "e1", to_entity_id: "gone", kind: "knows", status: "active" },
      ],
      brain_entities: [{ id: "e1", canonical_name: "Ann", kind: "person" }],
    });
    const knowledge = await brain.readAccountKnowledge("a1");
    expect(knowledge.facts.map((f) => [f.entity, f.entity_kind])).toEqual([
      ["Ann", "person"],
      ["(unknown)", "unknown"],
    ]);
    expect(knowledge.relationships).toEqual([]);
    expect(knowledge.entityCount).toBe(1);
    expect(await brain.readAccountKnowledge("nothing")).toEqual({ facts: [], relationships: [], entityCount: 0 });
  });

  it.each(["brain_relationships", "brain_entities"])("fails an account's knowledge when its %s cannot be read", async (table) => {
    seed(
      {
        brain_facts: [{ id: "f1", account_id: "a1", subject_entity_id: "e1", predicate: "p", claim: "c", confidence: 0.5, status: "active" }],
        brain_entities: [{ id: "e1", canonical_name: "Ann", kind: "person" }],
      },
      { tableFailures: { [table]: { code: "XX000", message: "the database is down" } } },
    );
    await expect(brain.readAccountKnowledge("a1")).rejects.toThrow("the database is down");
  });

  it("reads suppressions as pair keys, and fails a failed read (never none)", async () => {
    seed({ brain_duplicate_suppressions: [{ entity_low: "a", entity_high: "b" }] });
    expect(await brain.listDuplicateSuppressions()).toEqual(new Set(["a|b"]));
    seed({}, { tableFailures: { brain_duplicate_suppressions: { code: "42P01", message: "relation does not exist" } } });
    await expect(brain.listDuplicateSuppressions()).rejects.toThrow("relation does not exist");
  });
});

describe("procedures and functions", () => {
  it("sends each procedure's arguments and reads its result", async () => {
    standIn.scriptProcedure("merge_entities", { json: null });
    standIn.scriptProcedure("brain_delete_entities", { json: { deleted: 2 } });
    standIn.scriptProcedure("brain_split_entity", { json: "new-id" });
    standIn.scriptProcedure("suppress_duplicate", { status: 400, json: { message: "already suppressed", code: "23505" } });
    await brain.mergeEntities("keep", "dup");
    expect(await brain.deleteEntities(["a", "b"], true)).toEqual({ deleted: 2, blocked: 0 });
    expect(await brain.splitEntity("e1", "Bob", ["f1"], null)).toBe("new-id");
    await expect(brain.suppressDuplicate("a", "b")).rejects.toThrow("already suppressed");
    const bodies = Object.fromEntries(standIn.procedures.calls.map((call) => [call.name, call.body]));
    expect(bodies.merge_entities).toEqual({ p_survivor: "keep", p_duplicate: "dup" });
    expect(bodies.brain_split_entity).toEqual({ p_entity: "e1", p_new_name: "Bob", p_move_fact_ids: ["f1"], p_move_aliases: null });
  });

  it("backfills only summarised meetings without a cursor and goes on past a failure", async () => {
    seed({
      meetings: ["m1", "m2", "m3", "m4"].map((id) => ({ id, owner_id: ME.id })),
      summaries: [
        { meeting_id: "m1", generated_at: "2026-01-01" },
        { meeting_id: "m2", generated_at: "2026-01-01" },
        { meeting_id: "m3", generated_at: "2026-01-01" },
        { meeting_id: "m4", generated_at: null },
      ],
      brain_source_cursors: [{ source_type: "meeting", source_key: "m1" }],
    });
    standIn.scriptFunction("brain-extract", [{ status: 500, json: { error: { message: "model down" } } }, { json: {} }]);
    standIn.functions.calls.length = 0;
    expect(await brain.backfillMeetingKnowledge()).toEqual({ processed: 2, total: 2 });
    expect(standIn.functions.calls.map((call) => call.body)).toEqual([{ meeting_id: "m2" }, { meeting_id: "m3" }]);

    // Meetings already read are not known while their cursors cannot be read: none is sent.
    standIn.db.failTable("brain_source_cursors", { code: "57014", message: "statement timeout" });
    standIn.functions.calls.length = 0;
    await expect(brain.backfillMeetingKnowledge()).rejects.toThrow("statement timeout");
    expect(standIn.functions.calls).toEqual([]);
  });

  it("carries the status of a failed extraction", async () => {
    standIn.scriptFunction("brain-extract", { status: 409, json: { error: { message: "busy" } } });
    const error = await brain.extractMeetingKnowledge("m1").catch((e: unknown) => e);
    expect(error).toMatchObject({ message: "busy", status: 409 });
  });
});

describe("digest tables", () => {
  it.each(["42P01", "PGRST205"])("reads a missing table (%s) as nothing stored and refuses writes", async (code) => {
    seed({}, {
      tableFailures: { workspace_digest_policy: { code, status: 404 }, user_digest_prefs: { code, status: 404 } },
    });
    await expect(digest.listDigestPolicies("w1")).resolves.toEqual([]);
    await expect(digest.getDigestPrefs("w1")).resolves.toBeNull();
    await expect(digest.clearDigestPolicy("w1", "u2")).resolves.toBeUndefined();
    const failure = await digest
      .saveDigestPrefs({ workspaceId: "w1", digestEnabled: true, mutedCategories: [], mutedSourceUserIds: [] })
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(digest.DigestPrefsNotDeployedError);
    expect((failure as Error).message).toBe("Digest preferences aren't deployed yet (D-P1 migration pending).");
  });

  it("saves and reads the caller's preferences for the workspace", async () => {
    seed({});
    await digest.saveDigestPrefs({ workspaceId: "w1", digestEnabled: false, mutedCategories: ["risk"], mutedSourceUserIds: [] });
    await digest.saveDigestPrefs({ workspaceId: "w1", digestEnabled: false, mutedCategories: ["risk", "anomaly"], mutedSourceUserIds: [] });
    expect(await digest.getDigestPrefs("w1")).toMatchObject({ user_id: ME.id, digest_enabled: false, muted_categories: ["risk", "anomaly"] });
  });
});

describe("profile context writes", () => {
  it("applies a change to the columns as stored now, keeping a suggestion added meanwhile", async () => {
    const shown = { id: "s1", key: "role", value: "VP", source_meeting_id: null, source_doc_id: null, created_at: "2026-01-01" };
    const added = { ...shown, id: "s2", key: "city", value: "Oslo" };
    seed({ profiles: [{ id: ME.id, profile_facts: { team: "Sales" }, profile_facts_pending: [shown, added] }] });
    await profileApi.updateProfileFacts((stored) => facts.keepSuggestion(stored, shown, "VP Sales"));
    const [row] = standIn.db.select("profiles", service, (r) => r.id === ME.id);
    expect(row.profile_facts).toEqual({ team: "Sales", role: "VP Sales" });
    expect(row.profile_facts_pending).toEqual([added]);
  });
});

describe("overlapping profile context writes", () => {
  it("runs them one after another, so neither undoes the other", async () => {
    const role = { id: "s1", key: "role", value: "VP", source_meeting_id: null, source_doc_id: null, created_at: "2026-01-01" };
    const city = { ...role, id: "s2", key: "city", value: "Oslo" };
    seed({ profiles: [{ id: ME.id, profile_facts: {}, profile_facts_pending: [role, city] }] });
    await Promise.all([
      profileApi.updateProfileFacts((stored) => facts.keepSuggestion(stored, role, "VP")),
      profileApi.updateProfileFacts((stored) => facts.dropSuggestion(stored, city, "2026-03-01T10:00:00Z")),
    ]);
    const [row] = standIn.db.select("profiles", service, (r) => r.id === ME.id);
    expect(row.profile_facts).toEqual({ role: "VP" });
    expect(row.profile_facts_pending).toEqual([]);
    expect(row.profile_facts_dismissed).toEqual([{ key: "city", value: "Oslo", dismissed_at: "2026-03-01T10:00:00Z" }]);
  });

  it("goes on with the next write after one fails", async () => {
    seed({ profiles: [{ id: ME.id, profile_facts: {} }] });
    const failing = profileApi.updateProfileFacts(() => {
      throw new Error("broken change");
    });
    const next = profileApi.updateProfileFacts((stored) => facts.setFact(stored, "team", "Sales"));
    await expect(failing).rejects.toThrow("broken change");
    await next;
    const [row] = standIn.db.select("profiles", service, (r) => r.id === ME.id);
    expect(row.profile_facts).toEqual({ team: "Sales" });
  });
});

describe("AccountStore", () => {
  const store = () => accounts.useAccountStore.getState();
  const question = (id: string) => ({ id, question: `q ${id}`, resolved_at: null });

  it("loads newest first, finds a name without a request, and resolves against the stored list", async () => {
    seed({
      accounts: [
        { id: "a1", owner_id: ME.id, name: "Northwind", updated_at: "2026-01-01", open_questions: [question("q1")] },
        { id: "a2", owner_id: ME.id, name: "Harbor", updated_at: "2026-02-01" },
      ],
    });
    await store().load(ME.id);
    expect(store().accounts.map((a) => a.id)).toEqual(["a2", "a1"]);
    expect((await store().upsertByName("  northwind ")).id).toBe("a1");
    await expect(store().upsertByName("  ")).rejects.toThrow("Account name required");

    // The backend adds a question after the page loaded the account.
    standIn.db.update("accounts", service, (r) => r.id === "a1", { open_questions: [question("q1"), question("q2")] });
    await store().resolveQuestion("a1", "q1");
    const [row] = standIn.db.select("accounts", service, (r) => r.id === "a1");
    expect((row.open_questions as Array<{ id: string; resolved_at: string | null }>).map((q) => [q.id, !!q.resolved_at])).toEqual([
      ["q1", true],
      ["q2", false],
    ]);
  });

  it("shows a failed write as a toast as well as in lastError", async () => {
    seed({ accounts: [{ id: "a1", owner_id: ME.id, name: "Northwind", updated_at: "2026-01-01" }] });
    await store().load(ME.id);
    standIn.db.reset({ ...baseSeed, tables: { accounts: [] }, tableFailures: { accounts: { code: "42501", message: "read only", methods: ["PATCH"] } } });
    await store().updateNotes("a1", "hello");
    expect(store().lastError).toBe("read only");
    expect(toasts.useToastStore.getState().toasts.map((t) => [t.title, t.description])).toEqual([["Couldn't save notes", "read only"]]);
  });
});
