// The captured values of one meeting, by variable key: first the stored rows, then every
// change the realtime channel reports and every row this window saves.
import type { FieldCapture } from "./fillTypes";

export type CaptureMap = Readonly<Record<string, FieldCapture>>;

export type CaptureAction =
  | { type: "loaded"; rows: readonly FieldCapture[] }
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
    case "loaded":
      return Object.fromEntries(action.rows.filter((row) => keyOf(row)).map((row) => [row.var_key, row]));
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
