// The captured values of one meeting, by variable key: first the stored rows, then every
// change the realtime channel reports and every row this window saves.
import type { FieldCapture } from "./fillTypes";

export type CaptureMap = Readonly<Record<string, FieldCapture>>;

export type CaptureAction =
  /** `deleted`: keys whose deletion was reported before the stored rows arrived. */
  | { type: "loaded"; rows: readonly FieldCapture[]; deleted?: readonly string[] }
  | { type: "changed"; eventType: "INSERT" | "UPDATE" | "DELETE"; row: Partial<FieldCapture> | null; old: Partial<FieldCapture> | null }
  | { type: "saved"; row: FieldCapture }
  | { type: "reset" };

function keyOf(row: Partial<FieldCapture> | null | undefined): string | null {
  return row && typeof row.var_key === "string" && row.var_key ? row.var_key : null;
}

export function capturesReducer(captures: CaptureMap, action: CaptureAction): CaptureMap {
  switch (action.type) {
    case "reset":
      return {};
    case "loaded": {
      // What changed while the stored rows were on their way is newer than they are.
      const deleted = new Set(action.deleted ?? []);
      const stored = action.rows.filter((row) => keyOf(row) && !deleted.has(row.var_key));
      return { ...Object.fromEntries(stored.map((row) => [row.var_key, row])), ...captures };
    }
    case "saved":
      return { ...captures, [action.row.var_key]: action.row };
    case "changed": {
      if (action.eventType === "DELETE") {
        const key = keyOf(action.old);
        if (!key || !(key in captures)) return captures;
        const rest = { ...captures };
        delete rest[key];
        return rest;
      }
      const key = keyOf(action.row);
      if (!key) return captures;
      return { ...captures, [key]: action.row as FieldCapture };
    }
  }
}

/** A variable counts as captured when its capture holds a non-empty value. */
export function isCaptured(captures: CaptureMap, key: string): boolean {
  const value = captures[key]?.value;
  return typeof value === "string" && value.trim() !== "";
}
