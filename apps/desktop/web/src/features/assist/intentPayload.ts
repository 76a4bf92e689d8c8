// Every field an intent will send, as rows for its review card. Nothing that leaves the
// application may be hidden from the person confirming it, so this walks the intent itself
// rather than a list of fields someone chose to show.

export interface PayloadRow {
  label: string;
  value: string;
}

function words(key: string): string {
  const spaced = key.replace(/_/g, " ").replace(/([a-z0-9])([A-Z])/g, "$1 $2").toLowerCase();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

function valueText(value: unknown): string {
  if (typeof value === "boolean") return value ? "yes" : "no";
  if (typeof value === "string") return value;
  if (typeof value === "number") return String(value);
  return JSON.stringify(value) ?? String(value);
}

function collect(value: unknown, label: string, rows: PayloadRow[]): void {
  if (value === undefined || value === null) return;
  if (Array.isArray(value)) {
    if (value.length === 0) return;
    if (value.every((item) => typeof item !== "object" || item === null)) {
      rows.push({ label, value: value.map(valueText).join(", ") });
      return;
    }
    value.forEach((item, index) => collect(item, `${label} ${index + 1}`, rows));
    return;
  }
  if (typeof value === "object") {
    for (const [key, inner] of Object.entries(value)) collect(inner, label ? `${label} · ${words(key)}` : words(key), rows);
    return;
  }
  rows.push({ label, value: valueText(value) });
}

/** The intent's fields other than its kind, flattened in their order ("Lines 1 · Amount"). */
export function intentPayloadRows(intent: Record<string, unknown>): PayloadRow[] {
  const rows: PayloadRow[] = [];
  for (const [key, value] of Object.entries(intent)) {
    if (key !== "kind") collect(value, words(key), rows);
  }
  return rows;
}
