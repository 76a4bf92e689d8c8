import { describe, expect, it } from "vitest";
import { bigramSimilarity, findDuplicateClusters, namesMatch, nameTokens, pairKey } from "./duplicates";
import { groupEntities } from "./grouping";
import { entryForId, kindNoun, meetingsToBackfill, relationshipsOf } from "./graphRules";
import { companyIdByName, insightKinds, newestInsightsFirst, sectionInsights, type Insight } from "./insightKinds";
import { dismissCluster, mergeIntoSurvivor } from "./mergeDuplicates";
import { compareNames, normalizeName, plural } from "./naming";
import { allowAgain, dismissSuggestions, keepSuggestion, readFactColumns, removeFact, type PendingFact } from "./profileFacts";
import type { BrainEntity, GroupedEntity } from "./types";
import { digestAvailability, policySummary } from "./digestRules";

function entity(id: string, name: string, kind = "person", extra: Partial<BrainEntity> = {}): BrainEntity {
  return { id, name, kind, aliases: [], mentionCount: 0, facts: [], sources: [], ...extra };
}
const fact = (id: string) => ({ id, predicate: "p", claim: `claim ${id}`, confidence: 0.5 });

describe("normalizeName", () => {
  it.each([
    ["Harbor Co.", "harborco"],
    ["HARBOR Inc", "harborinc"],
    ["Harbor, Inc.", "harborinc"],
    ["Zoë 42", "zo42"],
    ["—", ""],
  ])("%s → %s", (name, expected) => expect(normalizeName(name)).toBe(expected));
});

describe("namesMatch", () => {
  it.each([
    ["Jon Smith", "John Smith", false],
    ["Harbor", "Harbor Logistics", true],
    ["Logistics Harbor", "Harbor", false],
    ["Jonathan Smith", "Johnathan Smith", true], // similarity exactly 12/15 = 0.8
    ["Jonathan Smith", "Jonathon Smith", false], // 10/14, below 0.8
    ["Northwind", "North", true],
    ["J. Smith", "John Smith", false],
    ["Al", "Al Jones", false], // a single token needs 3 characters
    ["Ann Lee Park", "Lee Park", true],
    ["!!!", "!!!", false],
  ])("%s ~ %s → %s", (a, b, expected) => {
    expect(namesMatch(nameTokens(a), nameTokens(b))).toBe(expected);
    expect(namesMatch(nameTokens(b), nameTokens(a))).toBe(expected);
  });

  it("computes the boundary similarity exactly", () => {
    expect(bigramSimilarity("jonathan", "johnathan")).toBe(0.8);
    expect(bigramSimilarity("jonathan", "jonathon")).toBeCloseTo(10 / 14);
  });
});

describe("groupEntities", () => {
  it("groups one kind's names across case and punctuation, keeping kinds apart", () => {
    const grouped = groupEntities([
      entity("a", "HARBOR Inc", "company", { mentionCount: 2 }),
      entity("b", "Harbor, Inc.", "company", { facts: [fact("f1")], aliases: ["Harbor"] }),
      entity("c", "Harbor Inc", "product"),
    ]);
    const company = grouped.find((entry) => entry.kind === "company")!;
    expect(company).toMatchObject({
      id: "b",
      name: "Harbor, Inc.",
      mentionCount: 2,
      aliases: ["Harbor", "HARBOR Inc"],
      memberIds: ["a", "b"],
    });
    expect(grouped).toHaveLength(2);
  });

  it("never groups a name without letters or digits, and unions facts and sources", () => {
    const grouped = groupEntities([
      entity("x", "???"),
      entity("y", "???"),
      entity("p", "Ann", "person", { facts: [fact("f1")], sources: [{ meetingId: "m1", title: "Old", whenMs: 1 }] }),
      entity("q", "ann", "person", {
        facts: [fact("f1"), fact("f2")],
        sources: [
          { meetingId: "m1", title: "Dup", whenMs: 1 },
          { meetingId: "m2", title: "New", whenMs: 5 },
        ],
      }),
    ]);
    expect(grouped.map((entry) => entry.memberIds)).toEqual([["p", "q"], ["x"], ["y"]]);
    expect(grouped[0].facts.map((f) => f.id)).toEqual(["f1", "f2"]);
    expect(grouped[0].sources.map((s) => s.title)).toEqual(["New", "Old"]);
    expect(grouped[0].name).toBe("ann"); // most facts wins
  });

  it("orders by facts, mentions, then name in a fixed locale", () => {
    const names = groupEntities([entity("1", "zed"), entity("2", "Émile"), entity("3", "adam")]).map((e) => e.name);
    expect(names).toEqual(["adam", "Émile", "zed"]);
    expect(compareNames("a", "B")).toBeLessThan(0);
  });
});

describe("findDuplicateClusters", () => {
  const grouped = (list: BrainEntity[]) => list.map((e) => groupEntities([e])[0]);

  it("joins transitively even across a dismissed pair", () => {
    const entries = grouped([entity("A", "Northwind Traders"), entity("B", "North"), entity("C", "Northwind")]);
    const clusters = findDuplicateClusters(entries, new Set([pairKey("B", "A")]));
    expect(clusters.map((c) => c.map((e) => e.id).sort())).toEqual([["A", "B", "C"]]);
  });

  it("leaves a dismissed pair apart when nothing else links them", () => {
    const entries = grouped([entity("A", "Harbor"), entity("B", "Harbor Logistics"), entity("C", "Quay")]);
    expect(findDuplicateClusters(entries, new Set())).toHaveLength(1);
    expect(findDuplicateClusters(entries, new Set(["A|B"]))).toEqual([]);
  });

  it("orders each cluster strongest first and clusters by their first entry", () => {
    const entries = grouped([
      entity("1", "Beta"),
      entity("2", "Alpha Co"),
      entity("3", "Beta Labs", "person", { facts: [fact("f")] }),
      entity("4", "Alpha"),
    ]);
    expect(findDuplicateClusters(entries, new Set()).map((c) => c.map((e) => e.id))).toEqual([
      ["3", "1"],
      ["4", "2"],
    ]);
  });
});

describe("merge and dismissal", () => {
  const entry = (id: string, memberIds: string[]): GroupedEntity => ({
    ...entity(id, id),
    memberIds,
    memberNames: memberIds,
  });

  it("merges other entries' members into the survivor and stops at the first failure", async () => {
    const calls: string[] = [];
    const survivor = entry("s", ["s", "s2"]);
    const result = await mergeIntoSurvivor(survivor, [survivor, entry("a", ["a", "a2"]), entry("b", ["b"])], async (to, id) => {
      calls.push(`${to}<-${id}`);
      if (id === "a2") throw new Error("locked");
    });
    expect(calls).toEqual(["s<-a", "s<-a2"]);
    expect(result).toEqual({ ok: false, done: 1, error: "locked" });
  });

  it("suppresses every pair once in list order, stopping at a failure", async () => {
    const calls: string[] = [];
    const ok = await dismissCluster(["a", "b", "c"], async (x, y) => void calls.push(x + y));
    expect(ok).toEqual({ ok: true, done: 3 });
    expect(calls).toEqual(["ab", "ac", "bc"]);
    const failed = await dismissCluster(["a", "b", "c"], async (x) => {
      if (x === "a") throw {};
    });
    expect(failed).toEqual({ ok: false, done: 0, error: "Unknown error" });
  });
});

describe("graph rules", () => {
  it("filters relationships by name, alias or member name in any case", () => {
    const [ann] = groupEntities([entity("1", "Ann Lee", "person", { aliases: ["Annie"] }), entity("2", "ann lee")]);
    const rel = (from: string, to: string) => ({ from, to, kind: "works_with", from_id: "", to_id: "" });
    const all = [rel("ANNIE", "Bob"), rel("Bob", "ann lee"), rel("Bob", "Carl")];
    expect(relationshipsOf(ann, all)).toEqual(all.slice(0, 2));
    expect(entryForId([ann], "2")).toBe(ann);
    expect(entryForId([ann], "gone")).toBeUndefined();
  });

  it("backfills summarized meetings without a cursor, each once, up to the limit", () => {
    expect(meetingsToBackfill(["m1", "m2", "m2", "m3", "m4"], ["m1"], 2)).toEqual(["m2", "m3"]);
    expect(meetingsToBackfill(["m1"], ["m1"], 50)).toEqual([]);
  });

  it("names counts", () => {
    expect([plural(1, "fact"), plural(2, "fact"), plural(0, "entry", "entries")]).toEqual(["1 fact", "2 facts", "0 entries"]);
    expect([kindNoun("person", 1), kindNoun("person", 2), kindNoun("company", 3), kindNoun("topic", 1)]).toEqual([
      "person",
      "people",
      "companies",
      "entity",
    ]);
  });
});

describe("insights", () => {
  const insight = (id: string, kind: string, severity: string, created_at: string): Insight => ({
    id, kind, severity, created_at, account_id: null, subject: "personal", title: id, body: "", evidence: [],
    period_start: null, period_end: null, status: "new", account_name: null,
  });

  it("ranks a section by severity then age, and Recent by age alone", () => {
    const list = [
      insight("anomaly-today", "anomaly", "medium", "2026-12-16T09:00:00Z"),
      insight("risk-yesterday", "risk", "high", "2026-12-15T09:00:00Z"),
      insight("digest-mid", "digest", "info", "2026-12-15T12:00:00Z"),
    ];
    expect(sectionInsights(list).map((s) => [s.label, s.insights.map((i) => i.id)])).toEqual([
      ["Needs attention", ["risk-yesterday", "anomaly-today"]],
      ["Digest", ["digest-mid"]],
    ]);
    expect(newestInsightsFirst(list).map((i) => i.id)).toEqual(["anomaly-today", "digest-mid", "risk-yesterday"]);
  });

  it("lists the five digest kinds and finds companies by normalised name", () => {
    expect(insightKinds.map((k) => k.pluralLabel)).toEqual([
      "Risks", "Opportunities", "Follow-ups", "Anomalies", "Relationship changes",
    ]);
    const find = companyIdByName([{ id: "c1", name: "Harbor, Inc." }, { id: "c2", name: "harbor inc" }, { id: "x", name: "--" }]);
    expect([find("HARBOR INC"), find("Nope"), find("..")]).toEqual(["c1", undefined, undefined]);
  });
});

describe("profile fact columns", () => {
  const now = "2026-12-16T10:00:00.000Z";
  const pending = (id: string, key: string, value: string): PendingFact => ({
    id, key, value, source_meeting_id: null, source_doc_id: null, created_at: now,
  });

  it("keeps over an existing key and removes only that suggestion", () => {
    const columns = readFactColumns({ profile_facts: { role: "AE" }, profile_facts_pending: [pending("1", "role", "VP"), pending("2", "x", "y")] });
    expect(keepSuggestion(columns, columns.profile_facts_pending[0], "VP Sales")).toEqual({
      profile_facts: { role: "VP Sales" },
      profile_facts_pending: [pending("2", "x", "y")],
    });
  });

  it("dismisses the seen suggestions in one change and keeps one added meanwhile", () => {
    const seen = [pending("1", "a", "1"), pending("2", "b", "2"), pending("3", "c", "3")];
    const stored = readFactColumns({ profile_facts_pending: [...seen, pending("4", "d", "4")] });
    const change = dismissSuggestions(stored, seen, now);
    expect(change.profile_facts_pending).toEqual([pending("4", "d", "4")]);
    expect(change.profile_facts_dismissed).toHaveLength(3);
  });

  it("removes a fact into the dropped list and allows back only the chosen twin", () => {
    const stored = readFactColumns({ profile_facts: { role: "AE" } });
    expect(removeFact(stored, "role", now)).toEqual({
      profile_facts: {},
      profile_facts_dismissed: [{ key: "role", value: "AE", dismissed_at: now }],
    });
    const twin = { key: "k", value: "v", dismissed_at: now };
    const first = { ...twin };
    const columns = readFactColumns({ profile_facts_dismissed: [first, twin] });
    const change = allowAgain(columns, twin, 1);
    expect(change.profile_facts_dismissed).toHaveLength(1);
    expect(change.profile_facts_dismissed![0]).toBe(first);
  });
});

describe("digest availability", () => {
    const member = (user_id: string, role: string) => ({ user_id, role, full_name: user_id, email: null });
  const roster = [member("me", "member"), member("owner", "owner"), member("b", "member"), member("c", "admin")];
  const policy = {
    workspace_id: "w", member_user_id: "me", allowed_categories: ["risk", "follow_up"], allowed_source_user_ids: ["b"],
    set_by: "owner", updated_at: null,
  };

  it.each([
    ["owner", null, 5, ["owner", "b", "c"].length - 1 + 1],
    ["member", null, 0, 0],
    ["member", policy, 2, 1],
  ] as const)("role %s with policy %o: %i categories, %i people", (role, p, categories, people) => {
    const available = digestAvailability(role === "owner" ? "owner" : "me", role, p, roster);
    expect([available.categories.length, available.people.length]).toEqual([categories, people]);
  });

  it("summarises a policy against the roster size less one", () => {
    expect(policySummary(policy, 4)).toBe("2/5 categories · 1/3 sources");
    expect(policySummary(undefined, 4)).toBe("Private — receives nothing");
  });
});
