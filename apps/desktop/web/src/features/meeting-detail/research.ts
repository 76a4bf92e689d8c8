// Research findings: their rows, live changes and the citations the agent attaches.

export interface Citation {
  url: string;
  title: string;
  cited_text: string;
}

export interface ResearchFinding {
  id: string;
  meeting_id: string;
  question: string;
  source: "open_question" | "custom" | string;
  depth: "quick" | "deep" | string;
  state: string;
  answer: string | null;
  error_message: string | null;
  citations: unknown;
  web_search_count: number | null;
  billed_cents: number | null;
  created_at: string;
}

export type ResearchDepth = "quick" | "deep";
export type ResearchSource = "open_question" | "custom";

/** The usable citations: objects with a url, their fields as strings. */
export function normalizeCitations(value: unknown): Citation[] {
  if (!Array.isArray(value)) return [];
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  return value
    .filter((entry): entry is Record<string, unknown> => !!entry && typeof entry === "object" && !Array.isArray(entry))
    .map((entry) => ({ url: text(entry.url), title: text(entry.title), cited_text: text(entry.cited_text) }))
    .filter((citation) => citation.url !== "");
}

export type FindingChange =
  | { eventType: "DELETE"; old: { id?: string } }
  | { eventType: "INSERT" | "UPDATE"; new: ResearchFinding };

/** The list after a realtime change: deletes drop, inserts and updates replace or go first. */
export function applyFindingChange(findings: ResearchFinding[], change: FindingChange): ResearchFinding[] {
  if (change.eventType === "DELETE") return findings.filter((f) => f.id !== change.old.id);
  const row = change.new;
  return findings.some((f) => f.id === row.id) ? findings.map((f) => (f.id === row.id ? row : f)) : [row, ...findings];
}

export const researchKey = (source: ResearchSource, question: string) => `${source}:${question}`;

/**
 * Guards requests by key: a second request with a key in flight is refused, so two clicks
 * on the same question send one request.
 */
export class InFlight {
  private keys = new Set<string>();
  constructor(private onChange: (keys: ReadonlySet<string>) => void = () => {}) {}
  begin(key: string): boolean {
    if (this.keys.has(key)) return false;
    this.keys.add(key);
    this.onChange(new Set(this.keys));
    return true;
  }
  end(key: string): void {
    this.keys.delete(key);
    this.onChange(new Set(this.keys));
  }
  has(key: string): boolean {
    return this.keys.has(key);
  }
}

export function costLabel(billedCents: number | null): string | null {
  if (billedCents === null || billedCents === undefined) return null;
  return billedCents < 1 ? "<1¢" : `${billedCents}¢`;
}

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
