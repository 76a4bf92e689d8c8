// The table protocol (PostgREST): select with filters, order, limit, offset and single-row
// answers; insert, upsert, update and delete returning rows; counts; procedures via /rpc.
import type { IncomingMessage, ServerResponse } from "node:http";
import { DatabaseError, type Caller, type Database } from "./database";
import { applyOrder, parseSelect, queryPredicate } from "./filters";
import { parseJson, readBody, send } from "./http";
import type { Row } from "./types";

function preferences(req: IncomingMessage): Set<string> {
  const header = req.headers.prefer;
  const text = Array.isArray(header) ? header.join(",") : (header ?? "");
  return new Set(
    text
      .split(",")
      .map((part) => part.trim())
      .filter(Boolean),
  );
}

function wantsObject(req: IncomingMessage): boolean {
  return (req.headers.accept ?? "").includes("application/vnd.pgrst.object+json");
}

function postgrestError(res: ServerResponse, status: number, code: string, message: string, details: string | null = null) {
  send(res, status, { code, message, details, hint: null });
}

export class RestService {
  constructor(
    private readonly db: Database,
    private readonly callProcedure: (
      name: string,
      args: unknown,
      req: IncomingMessage,
      res: ServerResponse,
    ) => Promise<void>,
  ) {}

  async handle(req: IncomingMessage, res: ServerResponse, url: URL, caller: Caller): Promise<void> {
    const name = decodeURIComponent(url.pathname.replace(/^\/rest\/v1\//, ""));
    try {
      if (name.startsWith("rpc/")) {
        const body = parseJson(await readBody(req));
        const args = req.method === "GET" ? Object.fromEntries(url.searchParams) : body;
        await this.callProcedure(name.slice(4), args, req, res);
        return;
      }
      const failure = this.db.failureFor(name, req.method === "HEAD" ? "GET" : (req.method ?? "GET"));
      if (failure) {
        postgrestError(res, failure.status ?? 400, failure.code, failure.message ?? `request on ${name} failed`);
        return;
      }
      if (!this.db.hasTable(name)) {
        postgrestError(res, 404, "PGRST205", `Could not find the table 'public.${name}' in the schema cache`);
        return;
      }
      const clientInsert = req.method === "POST" && this.db.isBackendInserted(name);
      if ((req.method !== "GET" && req.method !== "HEAD" && this.db.isReadOnly(name)) || clientInsert) {
        postgrestError(res, 403, "42501", `permission denied for table ${name}`);
        return;
      }
      switch (req.method) {
        case "GET":
        case "HEAD":
          this.select(req, res, url, name, caller);
          return;
        case "POST":
          await this.insert(req, res, url, name, caller);
          return;
        case "PATCH":
          await this.update(req, res, url, name, caller);
          return;
        case "DELETE":
          this.remove(req, res, url, name, caller);
          return;
        default:
          postgrestError(res, 405, "PGRST117", `Unsupported HTTP method: ${req.method}`);
      }
    } catch (error) {
      if (error instanceof DatabaseError) postgrestError(res, error.status, error.code, error.message, error.details);
      else postgrestError(res, 400, "PGRST100", error instanceof Error ? error.message : String(error));
    }
  }

  private select(req: IncomingMessage, res: ServerResponse, url: URL, table: string, caller: Caller): void {
    const params = url.searchParams;
    const ordered = applyOrder(this.db.select(table, caller, queryPredicate(params)), params.get("order"));
    const matching = this.shape(table, ordered, params.get("select"), caller);
    const offset = Number(params.get("offset") ?? 0);
    const asked = params.has("limit") ? Number(params.get("limit")) : undefined;
    const cap = this.db.maxRows;
    const limit = cap === undefined ? asked : Math.min(asked ?? cap, cap);
    const rows = matching.slice(offset, limit === undefined ? undefined : offset + limit);
    const total = preferences(req).has("count=exact") ? String(matching.length) : "*";
    const range = rows.length ? `${offset}-${offset + rows.length - 1}/${total}` : `*/${total}`;
    this.answerRows(req, res, 200, rows, { "content-range": range }, true);
  }

  private async insert(req: IncomingMessage, res: ServerResponse, url: URL, table: string, caller: Caller): Promise<void> {
    const body = parseJson(await readBody(req));
    if (body === undefined || body === null || typeof body !== "object") {
      postgrestError(res, 400, "PGRST102", "Empty or invalid json");
      return;
    }
    const prefer = preferences(req);
    const input = (Array.isArray(body) ? body : [body]) as Row[];
    const upsert = prefer.has("resolution=merge-duplicates")
      ? "merge"
      : prefer.has("resolution=ignore-duplicates")
        ? "ignore"
        : undefined;
    const onConflict = url.searchParams.get("on_conflict")?.split(",").map((column) => column.trim());
    const written = this.db.insert(table, caller, input, { upsert, onConflict });
    this.answerWrite(req, res, url, table, caller, 201, written);
  }

  private async update(req: IncomingMessage, res: ServerResponse, url: URL, table: string, caller: Caller): Promise<void> {
    const body = parseJson(await readBody(req));
    if (!body || typeof body !== "object" || Array.isArray(body)) {
      postgrestError(res, 400, "PGRST102", "Empty or invalid json");
      return;
    }
    const written = this.db.update(table, caller, queryPredicate(url.searchParams), body as Row);
    this.answerWrite(req, res, url, table, caller, 200, written);
  }

  private remove(req: IncomingMessage, res: ServerResponse, url: URL, table: string, caller: Caller): void {
    const removed = this.db.delete(table, caller, queryPredicate(url.searchParams));
    this.answerWrite(req, res, url, table, caller, 200, removed);
  }

  /**
   * Applies a select to rows of `table`: its columns, and embedded rows of related tables
   * the caller may see. A parent whose "!inner" embedding finds nothing is left out.
   */
  private shape(table: string, rows: Row[], select: string | null, caller: Caller): Row[] {
    const items = parseSelect(select);
    const shaped: Row[] = [];
    for (const row of rows) {
      const out: Row = {};
      let keep = true;
      for (const item of items) {
        if (item.kind === "all") Object.assign(out, row);
        else if (item.kind === "column") out[item.name] = row[item.column] ?? null;
        else {
          const relation = this.db.relation(table, item.table, item.hint);
          if (!relation) {
            throw new DatabaseError(
              400,
              "PGRST200",
              `Could not find a relationship between '${table}' and '${item.table}' in the schema cache`,
            );
          }
          const related = this.db.select(item.table, caller, (other) => other[relation.targetColumn] === row[relation.column]);
          const embedded = this.shape(item.table, related, item.select, caller);
          out[item.name] = relation.kind === "one" ? (embedded[0] ?? null) : embedded;
          if (item.inner && embedded.length === 0) keep = false;
        }
      }
      if (keep) shaped.push(out);
    }
    return shaped;
  }

  private answerWrite(req: IncomingMessage, res: ServerResponse, url: URL, table: string, caller: Caller, status: number, rows: Row[]): void {
    if (!preferences(req).has("return=representation")) {
      send(res, status === 201 ? 201 : 204, undefined, { "content-range": `*/${rows.length}` });
      return;
    }
    const projected = this.shape(table, applyOrder(rows, url.searchParams.get("order")), url.searchParams.get("select"), caller);
    this.answerRows(req, res, status, projected, { "content-range": `*/${rows.length}` }, false);
  }

  private answerRows(
    req: IncomingMessage,
    res: ServerResponse,
    status: number,
    rows: Row[],
    headers: Record<string, string>,
    allowHead: boolean,
  ): void {
    if (wantsObject(req)) {
      if (rows.length !== 1) {
        postgrestError(
          res,
          406,
          "PGRST116",
          "JSON object requested, multiple (or no) rows returned",
          `The result contains ${rows.length} rows`,
        );
        return;
      }
      send(res, status, rows[0], headers);
      return;
    }
    if (allowHead && req.method === "HEAD") {
      send(res, status, undefined, headers);
      return;
    }
    send(res, status, rows, headers);
  }
}
