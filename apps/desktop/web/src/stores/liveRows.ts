// The per-user store convention in one place. A store that mirrors a backend table loads the
// rows of one scope (the signed-in user, or a meeting), keeps them live on the realtime
// channel "{table}:{scopeId}" (or "{purpose}:{scopeId}"), changes rows optimistically, and
// when a write fails shows the error toast "Couldn't …" and reloads. Feature stores compose
// it inside their zustand `create`:
//
//   export const useTaskStore = create<TaskState>((set, get) => {
//     const rows = liveRows<TaskState, Task>(set, get, { key: "tasks", table: "tasks", noun: "tasks" });
//     return { tasks: [], load: rows.load, subscribe: rows.subscribe, clear: rows.clear,
//       addTask: (title) => rows.insert({ title }, "Couldn't add task"), ... };
//   });
import type { RealtimeChannel, RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { readAllRows } from "../backend/allRows";
import { BackendClient } from "../backend/client";
import { errorMessage } from "../backend/errors";
import { Toasts } from "./toastStore";

export type LiveRow = { id: string } & Record<string, unknown>;

/** The part of a zustand store's `set` and `get` the helper needs. */
type SetState<S> = (partial: Partial<S> | ((state: S) => Partial<S>)) => void;
type GetState<S> = () => S;

/** The scope's select, which a store may narrow or order further. */
function scopedSelect(table: string, columns: string, scopeColumn: string, scopeId: string) {
  // Typed as "*": a column list is only known at run time here.
  return BackendClient.from(table).select(columns as "*").eq(scopeColumn, scopeId);
}
type SelectQuery = ReturnType<typeof scopedSelect>;

export interface LiveRowsOptions<R extends LiveRow, K extends string> {
  /** The store's key that holds the rows. */
  key: K;
  table: string;
  /** Plural noun for messages: "Couldn't load {noun}: …". */
  noun: string;
  /** Column that holds the scope id (default "user_id"); a load or subscribe may name another. */
  scopeColumn?: string;
  /** Channel name before ":{scopeId}" (default the table's name). */
  purpose?: string;
  /** Columns to select (default "*"). */
  columns?: string;
  /** Further narrowing or ordering of the load query. */
  refine?: (query: SelectQuery) => SelectQuery;
  /**
   * The load may hold more rows than the backend answers a request (its cap): read it page
   * by page, up to `most` rows when given. The refined query must order on a unique column
   * that does not change while the pages are read (the id, or the creation time and the id):
   * a row moved by a change between two pages would be skipped and another read twice.
   * `firstInOrder`: every row is read, then the first so many in `compare` order are kept
   * (a list bounded on a column that can change, such as a start time).
   */
  pages?: { most?: number; firstInOrder?: number };
  /** Turns a backend row into the store's row (default: as is). */
  fromRow?: (row: Record<string, unknown>) => R;
  /** The order rows are kept in (default: as loaded; new rows at the end). */
  compare?: (a: R, b: R) => number;
  /** Only rows for which this holds are kept (after a change, for instance). */
  keep?: (row: R) => boolean;
  /** Id for a row inserted here, sent with it so its realtime echo is recognised. */
  newId?: () => string;
}

export interface LiveRowsStatus {
  /** The scope whose rows the store holds, or null. */
  scopeId: string | null;
  loading: boolean;
  /** "Couldn't load {noun}: {message}" after a failed load. */
  error: string | null;
}

export interface LiveRows<R extends LiveRow> {
  /**
   * Loads the scope's rows, replacing what the store holds; a load for an older scope is
   * dropped. `column` holds the scope id for this load (default the store's scope column).
   */
  load: (scopeId: string, column?: string) => Promise<void>;
  /** Keeps the rows live on the scope's channel until the returned function is called. */
  subscribe: (scopeId: string, column?: string) => () => void;
  /** Empties the store and ends its channel: the scope changed or the user signed out. */
  clear: () => void;
  /**
   * Optimistic insert; answers the row as stored. A failure is toasted and thrown with the
   * backend's own message, which the caller's "Couldn't …" may show again.
   */
  insert: (values: Partial<R> & Record<string, unknown>, failureTitle: string) => Promise<R>;
  /** Optimistic update of one row; false after a failure (toasted). */
  update: (id: string, patch: Partial<R> & Record<string, unknown>, failureTitle: string) => Promise<boolean>;
  /** Optimistic delete of one row; false after a failure (toasted). */
  remove: (id: string, failureTitle: string) => Promise<boolean>;
  /** Puts a row into the store (or replaces the one with its id), e.g. after a custom write. */
  put: (row: R) => void;
  /** The status of the load. */
  status: () => LiveRowsStatus;
}

export function liveRows<S extends Record<K, R[]>, R extends LiveRow, K extends string = string>(
  set: SetState<S>,
  get: GetState<S>,
  options: LiveRowsOptions<R, K>,
): LiveRows<R> {
  const {
    key,
    table,
    noun,
    scopeColumn = "user_id",
    purpose = table,
    columns = "*",
    refine = (query) => query,
    pages,
    fromRow = (row) => row as R,
    compare,
    keep = () => true,
    newId = () => crypto.randomUUID(),
  } = options;

  let scopeId: string | null = null;
  /** The column `scopeId` is found in. */
  let scopeBy = scopeColumn;
  /** Bumped on every load and clear: an answer for an older generation is dropped. */
  let generation = 0;
  let loading = false;
  let loadError: string | null = null;
  let channel: RealtimeChannel | null = null;
  /** The channel's row filter, "{column}=eq.{scopeId}": a scope is an id in a column. */
  let channelScope: string | null = null;
  /** Bumped whenever the channel ends: a stop or a pending creation of an older one is void. */
  let channelToken = 0;
  let listeners = 0;
  let idleTimer: ReturnType<typeof setTimeout> | undefined;
  let leaving: Promise<unknown> = Promise.resolve();

  const rowsOf = (): R[] => get()[key];
  const setRows = (rows: R[]) => set({ [key]: compare ? [...rows].sort(compare) : rows } as unknown as Partial<S>);

  /** Adds a row, or replaces the one with the same id (a realtime echo of our own write). */
  function put(row: R): void {
    const rows = rowsOf();
    const at = rows.findIndex((existing) => existing.id === row.id);
    if (!keep(row)) {
      if (at >= 0) setRows(rows.filter((existing) => existing.id !== row.id));
      return;
    }
    setRows(at >= 0 ? rows.map((existing, i) => (i === at ? row : existing)) : [...rows, row]);
  }

  function drop(id: string): void {
    const rows = rowsOf();
    if (rows.some((row) => row.id === id)) setRows(rows.filter((row) => row.id !== id));
  }

  async function readRows(scope: string, column: string): Promise<Record<string, unknown>[]> {
    const query = () => refine(scopedSelect(table, columns, column, scope));
    if (pages) return readAllRows((from, to) => query().range(from, to), { most: pages.most });
    const { data, error } = await query();
    if (error) throw error;
    return (data ?? []) as unknown as Record<string, unknown>[];
  }

  async function load(scope: string, column = scopeColumn): Promise<void> {
    const mine = ++generation;
    scopeId = scope;
    scopeBy = column;
    loading = true;
    try {
      const data = await readRows(scope, column);
      if (mine !== generation) return;
      loadError = null;
      const rows = data.map(fromRow).filter(keep);
      const bound = pages?.firstInOrder;
      setRows(bound !== undefined && compare ? [...rows].sort(compare).slice(0, bound) : rows);
    } catch (error) {
      if (mine !== generation) return;
      loadError = `Couldn't load ${noun}: ${errorMessage(error)}`;
      console.error(loadError);
    } finally {
      if (mine === generation) loading = false;
    }
  }

  function onChange(scope: string, column: string, change: RealtimePostgresChangesPayload<Record<string, unknown>>): void {
    if (scope !== scopeId || column !== scopeBy) return;
    if (change.eventType === "DELETE") {
      const id = (change.old as { id?: unknown }).id;
      if (typeof id === "string") drop(id);
      return;
    }
    const row = fromRow(change.new);
    if (row[column as keyof R] !== undefined && row[column as keyof R] !== scope) drop(row.id);
    else put(row);
  }

  /**
   * The channel outlives a stop that is at once followed by a subscribe for the same scope
   * (React runs effects twice in development): a channel of the same name can only be made
   * again once the old one has left, and the backend client would otherwise hand back the
   * leaving one.
   */
  function endChannel(): void {
    clearTimeout(idleTimer);
    channelToken++;
    listeners = 0;
    channelScope = null;
    if (channel) leaving = BackendClient.removeChannel(channel).catch(() => undefined);
    channel = null;
  }

  function subscribe(scope: string, column = scopeColumn): () => void {
    const wanted = `${column}=eq.${scope}`;
    if (channelScope !== wanted) {
      endChannel();
      channelScope = wanted;
      const token = channelToken;
      if (scopeId === null) {
        scopeId = scope;
        scopeBy = column;
      }
      void leaving.then(() => {
        if (token !== channelToken) return;
        channel = BackendClient.channel(`${purpose}:${scope}`)
          .on(
            "postgres_changes",
            { event: "*", schema: "public", table, filter: wanted },
            (change: RealtimePostgresChangesPayload<Record<string, unknown>>) => onChange(scope, column, change),
          )
          .subscribe();
      });
    }
    clearTimeout(idleTimer);
    listeners++;
    const token = channelToken;
    let stopped = false;
    return () => {
      if (stopped || token !== channelToken) return;
      stopped = true;
      listeners--;
      if (listeners === 0) idleTimer = setTimeout(endChannel, 0);
    };
  }

  function clear(): void {
    generation++;
    scopeId = null;
    scopeBy = scopeColumn;
    loading = false;
    loadError = null;
    endChannel();
    setRows([]);
  }

  /** A failed write: tell the user, then take the backend's word for what is stored. */
  function failed(title: string, error: unknown): void {
    Toasts.error(title, errorMessage(error));
    if (scopeId) void load(scopeId, scopeBy);
  }

  async function insert(values: Partial<R> & Record<string, unknown>, failureTitle: string): Promise<R> {
    const scope = scopeId;
    const row = { id: newId(), ...(scope ? { [scopeBy]: scope } : {}), ...values } as unknown as R;
    put(row);
    try {
      const { data, error } = await BackendClient.from(table).insert(row as Record<string, unknown>).select(columns as "*").single();
      if (error) throw error;
      const stored = fromRow(data as unknown as Record<string, unknown>);
      if (scope === scopeId) put(stored);
      return stored;
    } catch (error) {
      if (scope === scopeId) {
        drop(row.id);
        failed(failureTitle, error);
      }
      throw new Error(errorMessage(error));
    }
  }

  async function update(id: string, patch: Partial<R> & Record<string, unknown>, failureTitle: string): Promise<boolean> {
    const scope = scopeId;
    const current = rowsOf().find((row) => row.id === id);
    if (current) put({ ...current, ...patch });
    try {
      const { data, error } = await BackendClient.from(table).update(patch as Record<string, unknown>).eq("id", id).select(columns as "*");
      if (error) throw error;
      if (!data || data.length === 0) throw new Error("the row no longer exists or may not be changed");
      if (scope === scopeId) put(fromRow(data[0] as unknown as Record<string, unknown>));
      return true;
    } catch (error) {
      if (scope === scopeId) failed(failureTitle, error);
      return false;
    }
  }

  async function remove(id: string, failureTitle: string): Promise<boolean> {
    const scope = scopeId;
    drop(id);
    try {
      const { error } = await BackendClient.from(table).delete().eq("id", id);
      if (error) throw error;
      return true;
    } catch (error) {
      if (scope === scopeId) failed(failureTitle, error);
      return false;
    }
  }

  return {
    load,
    subscribe,
    clear,
    insert,
    update,
    remove,
    put,
    status: () => ({ scopeId, loading, error: loadError }),
  };
}
