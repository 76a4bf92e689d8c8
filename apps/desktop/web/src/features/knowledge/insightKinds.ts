import { normalizeName } from "./naming";

export type InsightKind = "risk" | "opportunity" | "follow_up" | "anomaly" | "relationship_change" | "digest";
export type Severity = "info" | "low" | "medium" | "high";

export interface Insight {
  id: string;
  account_id: string | null;
  subject: "personal" | "account" | string;
  kind: string;
  title: string;
  body: string;
  severity: string;
  evidence: Array<{ type: string; id?: string } & Record<string, unknown>>;
  period_start: string | null;
  period_end: string | null;
  status: string;
  created_at: string;
  account_name: string | null;
}

/** The five kinds a digest can carry, in display order, with their labels. */
export const insightKinds: ReadonlyArray<{ kind: Exclude<InsightKind, "digest">; label: string; pluralLabel: string }> = [
  { kind: "risk", label: "Risk", pluralLabel: "Risks" },
  { kind: "opportunity", label: "Opportunity", pluralLabel: "Opportunities" },
  { kind: "follow_up", label: "Follow-up", pluralLabel: "Follow-ups" },
  { kind: "anomaly", label: "Anomaly", pluralLabel: "Anomalies" },
  { kind: "relationship_change", label: "Relationship", pluralLabel: "Relationship changes" },
];

/** Card label of a kind; a kind this build does not know is shown by its own words. */
export function insightKindLabel(kind: string): string {
  if (kind === "digest") return "Digest";
  return insightKinds.find((entry) => entry.kind === kind)?.label ?? kind.replace(/_/g, " ");
}

export const insightSections: ReadonlyArray<{ label: string; kinds: string[] }> = [
  { label: "Needs attention", kinds: ["risk", "anomaly"] },
  { label: "Opportunities", kinds: ["opportunity"] },
  { label: "Follow-ups", kinds: ["follow_up"] },
  { label: "Relationship changes", kinds: ["relationship_change"] },
  { label: "Digest", kinds: ["digest"] },
];

const severityRank: Record<string, number> = { high: 3, medium: 2, low: 1, info: 0 };

function createdMs(insight: Insight): number {
  const ms = Date.parse(insight.created_at);
  return Number.isNaN(ms) ? 0 : ms;
}

export function newestInsightsFirst(insights: Insight[]): Insight[] {
  return [...insights].sort((a, b) => createdMs(b) - createdMs(a));
}

/** Each non-empty section with its insights, most severe first, then newest first. */
export function sectionInsights(insights: Insight[]): Array<{ label: string; insights: Insight[] }> {
  return insightSections
    .map((section) => ({
      label: section.label,
      insights: insights
        .filter((insight) => section.kinds.includes(insight.kind))
        .sort(
          (a, b) => (severityRank[b.severity] ?? 0) - (severityRank[a.severity] ?? 0) || createdMs(b) - createdMs(a),
        ),
    }))
    .filter((section) => section.insights.length > 0);
}

export type InsightFilter = "all" | "personal" | "account";

export function filterInsights(insights: Insight[], filter: InsightFilter): Insight[] {
  return filter === "all" ? insights : insights.filter((insight) => insight.subject === filter);
}

/** Finds the id of the first entity whose normalised name equals the given name's. */
export function companyIdByName(entities: Array<{ id: string; name: string }>): (name: string) => string | undefined {
  const byName = new Map<string, string>();
  for (const entity of entities) {
    const key = normalizeName(entity.name);
    if (key && !byName.has(key)) byName.set(key, entity.id);
  }
  return (name) => {
    const key = normalizeName(name);
    return key ? byName.get(key) : undefined;
  };
}
