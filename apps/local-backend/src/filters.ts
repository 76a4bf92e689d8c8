// PostgREST filter expressions ("status=eq.done", "or=(a.eq.1,b.is.null)") evaluated
// against in-memory rows.
import type { Row } from "./types";

export type Predicate = (row: Row) => boolean;

/** Splits on commas that are not inside parentheses or double quotes. */
export function splitTopLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let quoted = false;
  let current = "";
  for (const char of text) {
    if (char === '"') quoted = !quoted;
    else if (!quoted && char === "(") depth++;
    else if (!quoted && char === ")") depth--;
    if (char === "," && depth === 0 && !quoted) {
      parts.push(current);
      current = "";
    } else {
      current += char;
    }
  }
  if (current !== "") parts.push(current);
  return parts;
}

function unquote(value: string): string {
  return value.length >= 2 && value.startsWith('"') && value.endsWith('"') ? value.slice(1, -1) : value;
}

function asComparable(cell: unknown, literal: string): [unknown, unknown] {
  if (typeof cell === "number") return [cell, Number(literal)];
  if (typeof cell === "boolean") return [cell, literal === "true"];
  if (cell === null || cell === undefined) return [null, literal];
  if (typeof cell === "object") return [JSON.stringify(cell), literal];
  return [String(cell), literal];
}

function compare(cell: unknown, literal: string): number | null {
  const [a, b] = asComparable(cell, literal);
  if (a === null) return null;
  if (typeof a === "number" && typeof b === "number") return a - b;
  const left = String(a);
  const right = String(b);
  return left < right ? -1 : left > right ? 1 : 0;
}

function likeToRegExp(pattern: string, caseInsensitive: boolean): RegExp {
  const escaped = pattern.replace(/[.+?^${}()|[\]\\]/g, "\\$&").replace(/[*%]/g, ".*").replace(/_/g, ".");
  return new RegExp(`^${escaped}$`, caseInsensitive ? "is" : "s");
}

function listLiteral(value: string): string[] {
  const inner = value.replace(/^[({[]/, "").replace(/[)}\]]$/, "");
  return inner === "" ? [] : splitTopLevel(inner).map((item) => unquote(item.trim()));
}

function containsAll(cell: unknown, wanted: string): boolean {
  if (Array.isArray(cell)) {
    const items = wanted.startsWith("[") ? (JSON.parse(wanted) as unknown[]) : listLiteral(wanted);
    return items.every((item) => cell.some((have) => String(have) === String(item)));
  }
  if (cell && typeof cell === "object") {
    const subset = JSON.parse(wanted) as Row;
    return Object.entries(subset).every(([key, value]) => JSON.stringify((cell as Row)[key]) === JSON.stringify(value));
  }
  return false;
}

/** One "op.value" (optionally "not.op.value") applied to the column `column`. */
export function columnPredicate(column: string, expression: string): Predicate {
  let negate = false;
  let rest = expression;
  if (rest.startsWith("not.")) {
    negate = true;
    rest = rest.slice(4);
  }
  const dot = rest.indexOf(".");
  if (dot < 0) throw new Error(`unsupported filter "${column}=${expression}"`);
  const op = rest.slice(0, dot);
  const value = unquote(rest.slice(dot + 1));
  const cellOf = (row: Row) => row[column];
  let test: Predicate;
  switch (op) {
    case "eq":
      test = (row) => compare(cellOf(row), value) === 0;
      break;
    case "neq":
      test = (row) => {
        const order = compare(cellOf(row), value);
        return order !== null && order !== 0;
      };
      break;
    case "gt":
      test = (row) => (compare(cellOf(row), value) ?? 0) > 0 && cellOf(row) != null;
      break;
    case "gte":
      test = (row) => (compare(cellOf(row), value) ?? -1) >= 0;
      break;
    case "lt":
      test = (row) => (compare(cellOf(row), value) ?? 0) < 0;
      break;
    case "lte":
      test = (row) => cellOf(row) != null && (compare(cellOf(row), value) ?? 1) <= 0;
      break;
    case "like":
    case "ilike": {
      const pattern = likeToRegExp(value, op === "ilike");
      test = (row) => typeof cellOf(row) === "string" && pattern.test(cellOf(row) as string);
      break;
    }
    case "is":
      test = (row) => {
        const cell = cellOf(row);
        if (value === "null") return cell === null || cell === undefined;
        if (value === "true") return cell === true;
        if (value === "false") return cell === false;
        return false;
      };
      break;
    case "in": {
      const items = listLiteral(value);
      test = (row) => cellOf(row) != null && items.some((item) => compare(cellOf(row), item) === 0);
      break;
    }
    case "cs":
      test = (row) => containsAll(cellOf(row), value);
      break;
    default:
      throw new Error(`unsupported filter operator "${op}"`);
  }
  return negate ? (row) => !test(row) : test;
}

/** "or=(a.eq.1,and(b.gt.2,c.is.null))" and "and=(…)". */
export function logicalPredicate(kind: "or" | "and", expression: string, negate = false): Predicate {
  const inner = expression.replace(/^\(/, "").replace(/\)$/, "");
  const parts = splitTopLevel(inner).map((part) => {
    const item = part.trim();
    const nested = /^(not\.)?(or|and)\((.*)\)$/s.exec(item);
    if (nested) return logicalPredicate(nested[2] as "or" | "and", `(${nested[3]})`, Boolean(nested[1]));
    const dot = item.indexOf(".");
    return columnPredicate(item.slice(0, dot), item.slice(dot + 1));
  });
  const test: Predicate =
    kind === "or" ? (row) => parts.some((part) => part(row)) : (row) => parts.every((part) => part(row));
  return negate ? (row) => !test(row) : test;
}

const RESERVED_PARAMS = new Set(["select", "order", "limit", "offset", "on_conflict", "columns"]);

/** Every filter of a request's query string, joined with "and". */
export function queryPredicate(params: URLSearchParams): Predicate {
  const predicates: Predicate[] = [];
  for (const [key, value] of params) {
    if (RESERVED_PARAMS.has(key)) continue;
    if (key === "or" || key === "and") predicates.push(logicalPredicate(key, value));
    else if (key === "not.or" || key === "not.and") predicates.push(logicalPredicate(key.slice(4) as "or" | "and", value, true));
    else predicates.push(columnPredicate(key, value));
  }
  return (row) => predicates.every((predicate) => predicate(row));
}

/** Sorts by "col.asc.nullslast,col2.desc". */
export function applyOrder(rows: Row[], order: string | null): Row[] {
  if (!order) return rows;
  const keys = splitTopLevel(order).map((part) => {
    const [column, ...modifiers] = part.split(".");
    const descending = modifiers.includes("desc");
    const nullsFirst = modifiers.includes("nullsfirst") || (descending && !modifiers.includes("nullslast"));
    return { column, descending, nullsFirst };
  });
  return [...rows].sort((a, b) => {
    for (const { column, descending, nullsFirst } of keys) {
      const left = a[column];
      const right = b[column];
      const leftNull = left === null || left === undefined;
      const rightNull = right === null || right === undefined;
      if (leftNull || rightNull) {
        if (leftNull && rightNull) continue;
        return leftNull === nullsFirst ? -1 : 1;
      }
      let order = 0;
      if (typeof left === "number" && typeof right === "number") order = left - right;
      else order = String(left) < String(right) ? -1 : String(left) > String(right) ? 1 : 0;
      if (order !== 0) return descending ? -order : order;
    }
    return 0;
  });
}

export type SelectItem =
  | { kind: "all" }
  | { kind: "column"; name: string; column: string }
  | { kind: "embed"; name: string; table: string; hint?: string; inner: boolean; select: string };

/** "a,alias:b,c::text,owner:profiles!owner_id!inner(name)" as a list of items. */
export function parseSelect(select: string | null): SelectItem[] {
  if (!select || select.trim() === "") return [{ kind: "all" }];
  return splitTopLevel(select).map((raw): SelectItem => {
    const item = raw.trim();
    if (item === "*") return { kind: "all" };
    const embed = /^(?:([\w-]+):)?([\w-]+)((?:![\w-]+)*)\((.*)\)$/s.exec(item);
    if (embed) {
      const modifiers = embed[3].split("!").filter(Boolean);
      return {
        kind: "embed",
        name: embed[1] ?? embed[2],
        table: embed[2],
        hint: modifiers.find((modifier) => modifier !== "inner" && modifier !== "left"),
        inner: modifiers.includes("inner"),
        select: embed[4],
      };
    }
    const uncast = item.replace(/::[\w ]+$/, "");
    const colon = uncast.indexOf(":");
    const name = colon >= 0 ? uncast.slice(0, colon) : uncast;
    const column = colon >= 0 ? uncast.slice(colon + 1) : uncast;
    return { kind: "column", name, column: column.replace(/::[\w ]+$/, "") };
  });
}
