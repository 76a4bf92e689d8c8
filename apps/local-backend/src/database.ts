// The stand-in's tables: rows in memory, primary keys, column defaults, row ownership, and
// a change feed for the realtime protocol.
import { randomUUID } from "node:crypto";
import { EventEmitter } from "node:events";
import type { MemberAccess, Row, Seed, TableFailure } from "./types";

export type ChangeType = "INSERT" | "UPDATE" | "DELETE";

export interface RowChange {
  table: string;
  type: ChangeType;
  record: Row | null;
  oldRecord: Row | null;
  at: string;
}

/** Who asks: a signed-in user, the anonymous key, or the test itself (sees everything). */
/** A relation between two tables: `column` of the table equals `targetColumn` of the target. */
export interface Relation {
  kind: "one" | "many";
  column: string;
  targetColumn: string;
}

export type Caller = { kind: "user"; userId: string } | { kind: "anon" } | { kind: "service" };

export class DatabaseError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: string | null = null,
  ) {
    super(message);
  }
}

function clone<T>(value: T): T {
  return structuredClone(value);
}

/**
 * Tables only the hosted backend's own functions write, whatever a test seeds: a client
 * that could add its session to the verified ones would pass two-step verification with
 * a password alone.
 */
const BACKEND_WRITTEN_TABLES = ["mfa_verified_sessions"];

export class Database {
  private tables = new Map<string, Row[]>();
  private primaryKeys: Record<string, string[]> = {};
  private defaults: Record<string, Row> = {};
  private ownerColumns: Record<string, string> = {};
  private memberAccess: Record<string, MemberAccess[]> = {};
  private readOnly = new Set<string>();
  private backendInserts = new Set<string>();
  private foreignKeys: Record<string, Record<string, string>> = {};
  private failures = new Map<string, TableFailure>();
  private anyTable = false;
  private signedInOnly = false;
  /** The most rows one read answers; none when absent. */
  maxRows: number | undefined;
  readonly changes = new EventEmitter();

  reset(seed: Seed): void {
    this.tables = new Map(Object.entries(seed.tables ?? {}).map(([name, rows]) => [name, []]));
    this.primaryKeys = { ...(seed.primaryKeys ?? {}) };
    this.defaults = { ...(seed.defaults ?? {}) };
    this.ownerColumns = { ...(seed.ownerColumns ?? {}) };
    this.memberAccess = structuredClone(seed.memberAccess ?? {});
    this.readOnly = new Set([...BACKEND_WRITTEN_TABLES, ...(seed.readOnly ?? [])]);
    this.backendInserts = new Set(seed.backendInserts ?? []);
    this.foreignKeys = structuredClone(seed.foreignKeys ?? {});
    this.failures = new Map(Object.entries(structuredClone(seed.tableFailures ?? {})));
    this.maxRows = seed.maxRows;
    this.anyTable = Boolean(seed.anyTable);
    this.signedInOnly = seed.unownedTables === "signed-in";
    for (const [name, rows] of Object.entries(seed.tables ?? {})) {
      for (const row of rows) this.tableRows(name).push(this.withDefaults(name, clone(row)));
    }
  }

  hasTable(name: string): boolean {
    return this.anyTable || this.tables.has(name);
  }

  /** Every table's rows (copies), e.g. to keep them in a file. */
  snapshot(): Record<string, Row[]> {
    return Object.fromEntries([...this.tables].map(([name, rows]) => [name, clone(rows)]));
  }

  /** From now on, requests of `method` (every method when absent) on `table` fail so. */
  failTable(table: string, failure: TableFailure | null): void {
    if (failure) this.failures.set(table, failure);
    else this.failures.delete(table);
  }

  /** The scripted failure for a client's request, if any. */
  failureFor(table: string, method: string): TableFailure | undefined {
    const failure = this.failures.get(table) ?? this.failures.get("*");
    if (!failure || (failure.methods && !failure.methods.includes(method))) return undefined;
    if (failure.times !== undefined) {
      if (failure.times <= 0) return undefined;
      failure.times -= 1;
    }
    return failure;
  }

  /** Only the backend adds rows to this table. */
  isBackendInserted(table: string): boolean {
    return this.backendInserts.has(table);
  }

  /** Clients may only read this table (the backend itself writes it). */
  isReadOnly(table: string): boolean {
    return this.readOnly.has(table);
  }

  /**
   * How `table` reaches `target` for an embedded select: its own column pointing at the
   * target (one row), or the target's column pointing back at it (a list of rows).
   */
  relation(table: string, target: string, hint?: string): Relation | null {
    const outgoing = Object.entries(this.foreignKeys[table] ?? {}).find(
      ([column, ref]) => ref.split(".")[0] === target && (!hint || hint === column),
    );
    if (outgoing) return { kind: "one", column: outgoing[0], targetColumn: outgoing[1].split(".")[1] ?? "id" };
    const incoming = Object.entries(this.foreignKeys[target] ?? {}).find(
      ([column, ref]) => ref.split(".")[0] === table && (!hint || hint === column),
    );
    if (incoming) return { kind: "many", column: incoming[1].split(".")[1] ?? "id", targetColumn: incoming[0] };
    return null;
  }

  /** A table's rows as the test sees them (copies). */
  rows(name: string): Row[] {
    return clone(this.tableRows(name));
  }

  ownerColumn(table: string): string | undefined {
    return this.ownerColumns[table];
  }

  /** Whether `caller` may see `row` of `table`. */
  visible(table: string, row: Row, caller: Caller): boolean {
    return this.ownVisible(table, row, caller) || this.reachedThroughMembership(table, row, caller, false);
  }

  /** Whether `caller` may change or delete `row` of `table`. */
  private writable(table: string, row: Row, caller: Caller): boolean {
    return this.ownVisible(table, row, caller) || this.reachedThroughMembership(table, row, caller, true);
  }

  private ownVisible(table: string, row: Row, caller: Caller): boolean {
    const column = this.ownerColumns[table];
    if (caller.kind === "service") return true;
    if (!column) return !this.memberAccess[table] && (!this.signedInOnly || caller.kind === "user");
    if (caller.kind === "anon") return false;
    return row[column] === caller.userId;
  }

  private reachedThroughMembership(table: string, row: Row, caller: Caller, write: boolean): boolean {
    if (caller.kind !== "user") return false;
    return (this.memberAccess[table] ?? []).some((access) => {
      if (write && !access.write) return false;
      const userColumn = this.ownerColumns[access.members] ?? "user_id";
      return (this.tables.get(access.members) ?? []).some(
        (member) =>
          member[userColumn] === caller.userId &&
          member[access.memberColumn] === row[access.column] &&
          (!access.roles || access.roles.includes(String(member.role))),
      );
    });
  }

  select(table: string, caller: Caller, predicate: (row: Row) => boolean): Row[] {
    return clone(this.tableRows(table).filter((row) => this.visible(table, row, caller) && predicate(row)));
  }

  insert(
    table: string,
    caller: Caller,
    input: Row[],
    options: { upsert?: "merge" | "ignore"; onConflict?: string[] } = {},
  ): Row[] {
    const rows = this.tableRows(table);
    const key = options.onConflict?.length ? options.onConflict : this.primaryKey(table);
    const written: Row[] = [];
    for (const raw of input) {
      const candidate = this.withDefaults(table, clone(raw), caller);
      this.checkOwner(table, candidate, caller);
      const existingIndex = rows.findIndex((row) => key.every((column) => row[column] === candidate[column]));
      if (existingIndex >= 0) {
        if (!options.upsert) {
          throw new DatabaseError(
            409,
            "23505",
            `duplicate key value violates unique constraint "${table}_pkey"`,
            `Key (${key.join(", ")}) already exists.`,
          );
        }
        if (options.upsert === "ignore") continue;
        const old = rows[existingIndex];
        // A row the caller may only read (a teammate's, say) is not theirs to overwrite.
        if (!this.writable(table, old, caller)) throw this.ownerViolation(table);
        const updated = { ...old, ...clone(raw) };
        rows[existingIndex] = updated;
        written.push(clone(updated));
        this.emitChange(table, "UPDATE", updated, old);
        continue;
      }
      rows.push(candidate);
      written.push(clone(candidate));
      this.emitChange(table, "INSERT", candidate, null);
    }
    return written;
  }

  update(table: string, caller: Caller, predicate: (row: Row) => boolean, values: Row): Row[] {
    const rows = this.tableRows(table);
    const written: Row[] = [];
    rows.forEach((row, index) => {
      if (!this.writable(table, row, caller) || !predicate(row)) return;
      const updated = { ...row, ...clone(values) };
      if (!this.reachedThroughMembership(table, row, caller, true)) this.checkOwner(table, updated, caller);
      rows[index] = updated;
      written.push(clone(updated));
      this.emitChange(table, "UPDATE", updated, row);
    });
    return written;
  }

  delete(table: string, caller: Caller, predicate: (row: Row) => boolean): Row[] {
    const rows = this.tableRows(table);
    const kept: Row[] = [];
    const removed: Row[] = [];
    for (const row of rows) {
      if (this.writable(table, row, caller) && predicate(row)) removed.push(row);
      else kept.push(row);
    }
    this.tables.set(table, kept);
    for (const row of removed) this.emitChange(table, "DELETE", null, row);
    return clone(removed);
  }

  private tableRows(name: string): Row[] {
    let rows = this.tables.get(name);
    if (!rows && this.anyTable) this.tables.set(name, (rows = []));
    if (!rows) {
      throw new DatabaseError(404, "PGRST205", `Could not find the table 'public.${name}' in the schema cache`);
    }
    return rows;
  }

  private primaryKey(table: string): string[] {
    return this.primaryKeys[table] ?? ["id"];
  }

  private withDefaults(table: string, row: Row, caller?: Caller): Row {
    const defaults: Row = {
      ...(this.primaryKey(table).join() === "id" ? { id: "$uuid" } : {}),
      ...this.defaults["*"],
      ...this.defaults[table],
    };
    for (const [column, value] of Object.entries(defaults)) {
      if (row[column] !== undefined) continue;
      if (value === "$uuid") row[column] = randomUUID();
      else if (value === "$now") row[column] = new Date().toISOString();
      else if (value === "$auth.uid") row[column] = caller?.kind === "user" ? caller.userId : null;
      else row[column] = clone(value);
    }
    return row;
  }

  private checkOwner(table: string, row: Row, caller: Caller): void {
    const column = this.ownerColumns[table];
    if (caller.kind === "service") return;
    if (!column) {
      if (this.signedInOnly && caller.kind !== "user") throw this.ownerViolation(table);
      return;
    }
    if (caller.kind === "anon" || row[column] !== caller.userId) throw this.ownerViolation(table);
  }

  private ownerViolation(table: string): DatabaseError {
    return new DatabaseError(403, "42501", `new row violates row-level security policy for table "${table}"`);
  }

  private emitChange(table: string, type: ChangeType, record: Row | null, oldRecord: Row | null): void {
    const change: RowChange = {
      table,
      type,
      record: record && clone(record),
      oldRecord: oldRecord && clone(oldRecord),
      at: new Date().toISOString(),
    };
    this.changes.emit("change", change);
  }
}
