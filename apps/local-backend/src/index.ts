// A stand-in for the hosted backend, for tests: a local HTTP + WebSocket server that speaks
// the parts of the auth, table (REST and procedures), functions, storage and realtime
// protocols the interface's backend client uses, over in-memory data seeded per test.
// Tests in the same process drive it through this class; tests in another process (the
// browser tests, the application's end-to-end tests) through its control routes under
// /__standin/ (see client.ts), which answer only requests that carry the control token
// in the header "x-standin-token", so that no web page can read or change its data.
import { randomBytes, timingSafeEqual } from "node:crypto";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { AuthService, type User } from "./auth";
import { Database, DatabaseError, type Caller } from "./database";
import { bearerToken, parseJson, readBody, send } from "./http";
import { MailService } from "./mail";
import { RealtimeService } from "./realtime";
import { RestService } from "./rest";
import { analyzeDocument } from "./documentAnalysis";
import { CONSENT_PATH, OAuthProviders } from "./oauth";
import { callOf, ScriptBook, writeScripted } from "./scripts";
import { StorageService } from "./storage";
import type { BuiltinFunctionName, Row, Script, ScriptHandler, Seed, SeedUser, TableFailure } from "./types";

export type * from "./types";
export type { SentMessage, SentAttachment } from "./mail";

function fillTemplate(template: Row, user: User): Row {
  const values: Record<string, unknown> = { "$user.id": user.id, "$user.email": user.email };
  const row: Row = {};
  for (const [column, value] of Object.entries(template)) {
    if (typeof value === "string" && value in values) row[column] = values[value];
    else if (typeof value === "string" && value.startsWith("$user.user_metadata.")) {
      row[column] = user.userMetadata[value.slice("$user.user_metadata.".length)] ?? null;
    } else row[column] = value;
  }
  return row;
}

export interface StandInOptions {
  /** Signs the tokens (random when absent); a persistent backend keeps it between runs. */
  secret?: string;
  /** Opens the control routes; without it they do not exist. */
  controlToken?: string;
  /** Called after every request that may have changed data (not after reads). */
  onChange?: () => void;
  /**
   * Plays the mail functions of connected accounts (sends land in `mail.outbox`). Tests
   * only: a local backend must not report mail as sent that went nowhere.
   */
  playMail?: boolean;
}

function sameToken(given: string | undefined, expected: string): boolean {
  const a = Buffer.from(given ?? "");
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

export class BackendStandIn {
  readonly db = new Database();
  readonly auth: AuthService;
  readonly controlToken: string | null;
  readonly functions = new ScriptBook();
  readonly procedures = new ScriptBook();
  readonly storage = new StorageService();
  readonly oauth: OAuthProviders;
  readonly mail = new MailService(this.db, this.storage);
  private readonly rest: RestService;
  private readonly realtime: RealtimeService;
  private server: Server | null = null;
  private seed: Seed = {};
  private readonly onChange: () => void;
  url = "";

  constructor(options: StandInOptions = {}) {
    this.auth = new AuthService(options.secret);
    this.controlToken = options.controlToken ?? null;
    this.onChange = options.onChange ?? (() => {});
    this.rest = new RestService(this.db, (name, args, req, res) => this.callProcedure(name, args, req, res));
    this.realtime = new RealtimeService(this.db, (token) => this.callerOf(token));
    this.oauth = new OAuthProviders(this.db, (id) => this.auth.userById(id)?.email ?? null, () => this.url);
    const playMail = options.playMail ?? false;
    this.functions.builtIn = (call) => this.oauth.answer(call) ?? (playMail ? this.mail.answer(call) : undefined);
    this.auth.onUserCreated = (user) => {
      for (const { table, row } of this.seed.auth?.newUserRows ?? []) {
        this.db.insert(table, { kind: "service" }, [fillTemplate(row, user)]);
      }
    };
    this.reset();
  }

  /** The public client key the interface is configured with. */
  get anonKey(): string {
    return this.auth.anonKey;
  }

  /** Starts listening on loopback (an ephemeral port unless one is given). */
  async start(port = 0): Promise<this> {
    const server = createServer((req, res) => {
      void this.dispatch(req, res).finally(() => {
        if (!["GET", "HEAD", "OPTIONS"].includes(req.method ?? "GET")) this.onChange();
      });
    });
    server.on("upgrade", (req, socket, head) => {
      const url = new URL(req.url ?? "/", "http://127.0.0.1");
      if (url.pathname === "/realtime/v1/websocket") this.realtime.upgrade(req, socket, head, url);
      else socket.destroy();
    });
    await new Promise<void>((resolve) => server.listen(port, "127.0.0.1", resolve));
    this.server = server;
    this.url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    return this;
  }

  async stop(): Promise<void> {
    this.realtime.close();
    const server = this.server;
    this.server = null;
    if (!server) return;
    server.closeAllConnections();
    await new Promise<void>((resolve) => server.close(() => resolve()));
  }

  /** Replaces every table, account, script, bucket and log with the seed's. */
  reset(seed: Seed = {}): void {
    this.seed = structuredClone(seed);
    this.db.reset(seed);
    this.auth.reset(seed.auth, seed.users, seed.authFailures);
    this.functions.reset(seed.functions);
    for (const name of seed.builtinFunctions ?? []) {
      if (!seed.functions?.[name]) this.functions.set(name, (call) => this.builtinFunctions[name](call));
    }
    this.procedures.reset(seed.rpc);
    this.storage.reset(seed.buckets);
    this.oauth.reset();
    this.mail.reset();
  }

  addUser(user: SeedUser): string {
    return this.auth.addUser(user).id;
  }

  scriptFunction(name: string, script: Script): void {
    this.functions.set(name, script);
  }

  scriptProcedure(name: string, script: Script): void {
    this.procedures.set(name, script);
  }

  /** Functions that work on the stand-in's own tables and files, as the hosted ones would. */
  private readonly builtinFunctions: Record<BuiltinFunctionName, ScriptHandler> = {
    "analyze-document": (call) => analyzeDocument(this.db, this.storage, call),
  };

  private callerOf(token: string | null): Caller {
    const userId = this.auth.userIdOfToken(token);
    return userId ? { kind: "user", userId } : { kind: "anon" };
  }

  private async dispatch(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    try {
      if (req.method === "OPTIONS") return send(res, 204);
      if (url.pathname.startsWith("/__standin/")) {
        if (!this.controlToken || !sameToken(req.headers["x-standin-token"] as string | undefined, this.controlToken)) {
          return send(res, 404, { message: `no route ${req.method} ${url.pathname}` });
        }
        return await this.control(req, res, url);
      }
      if (url.pathname.startsWith("/auth/v1/")) return await this.auth.handle(req, res, url);
      // The providers' consent page, which the system browser opens without any key.
      if (url.pathname === CONSENT_PATH) return this.oauth.consent(req, res, url);

      // Everything else needs the project's key (as a header, or in the query for links).
      const apikey = (req.headers.apikey as string | undefined) ?? url.searchParams.get("apikey");
      const token = bearerToken(req);
      const isSignedUrl = url.pathname.startsWith("/storage/v1/object/sign/") && req.method === "GET";
      const isPublicObject = url.pathname.startsWith("/storage/v1/object/public/");
      if (!isSignedUrl && !isPublicObject && !this.auth.isKnownKey(apikey ?? token)) {
        return send(res, 401, { message: "Invalid API key", hint: "Double check your Supabase `anon` or `service_role` API key." });
      }
      const caller = this.callerOf(token);

      if (url.pathname.startsWith("/rest/v1/")) return await this.rest.handle(req, res, url, caller);
      if (url.pathname.startsWith("/functions/v1/")) return await this.callFunction(req, res, url, caller);
      if (url.pathname.startsWith("/storage/v1/")) {
        return await this.storage.handle(req, res, url, caller.kind === "user");
      }
      send(res, 404, { message: `no route ${req.method} ${url.pathname}` });
    } catch (error) {
      if (!res.headersSent) send(res, 500, { message: error instanceof Error ? error.message : String(error) });
      else res.destroy();
    }
  }

  private async callFunction(req: IncomingMessage, res: ServerResponse, url: URL, caller: Caller): Promise<void> {
    const name = decodeURIComponent(url.pathname.replace(/^\/functions\/v1\//, ""));
    const raw = await readBody(req);
    const parsed = parseJson(raw);
    const body = parsed === undefined ? raw.toString("utf8") : parsed;
    const userId = caller.kind === "user" ? caller.userId : null;
    const answer = await this.functions.answerFor(callOf(name, req, body, userId));
    if (!answer) {
      return send(res, 404, { code: "NOT_FOUND", message: "Requested function was not found" });
    }
    await writeScripted(res, answer);
  }

  private async callProcedure(name: string, args: unknown, req: IncomingMessage, res: ServerResponse): Promise<void> {
    const userId = this.callerOf(bearerToken(req));
    const answer = await this.procedures.answerFor(
      callOf(name, req, args, userId.kind === "user" ? userId.userId : null),
    );
    if (!answer) {
      return send(res, 404, {
        code: "PGRST202",
        message: `Could not find the function public.${name} in the schema cache`,
        details: null,
        hint: null,
      });
    }
    await writeScripted(res, answer);
  }

  /** The test's own routes: seed, script, inspect. */
  private async control(req: IncomingMessage, res: ServerResponse, url: URL): Promise<void> {
    const path = url.pathname.replace(/^\/__standin/, "");
    const body = parseJson(await readBody(req)) as Record<string, unknown> | null;
    const service: Caller = { kind: "service" };
    let match: RegExpExecArray | null;
    try {
      if (path === "/reset" && req.method === "POST") {
        this.reset((body ?? {}) as Seed);
        return send(res, 200, { ok: true });
      }
      if (path === "/config" && req.method === "GET") return send(res, 200, { url: this.url, anonKey: this.anonKey });
      if (path === "/users" && req.method === "POST") return send(res, 200, { id: this.addUser(body as unknown as SeedUser) });
      if (path === "/users/confirm" && req.method === "POST") {
        this.auth.confirm(String(body?.email ?? ""));
        return send(res, 200, { ok: true });
      }
      if (path === "/mails" && req.method === "GET") return send(res, 200, this.auth.mails);
      if (path === "/outbox" && req.method === "GET") return send(res, 200, this.mail.outbox);
      if (path === "/calls" && req.method === "GET") {
        return send(res, 200, { functions: this.functions.calls, rpc: this.procedures.calls });
      }
      if ((match = /^\/functions\/(.+)$/.exec(path)) && req.method === "POST") {
        this.scriptFunction(decodeURIComponent(match[1]), body as Script);
        return send(res, 200, { ok: true });
      }
      if ((match = /^\/rpc\/(.+)$/.exec(path)) && req.method === "POST") {
        this.scriptProcedure(decodeURIComponent(match[1]), body as Script);
        return send(res, 200, { ok: true });
      }
      if ((match = /^\/tables\/([^/]+)$/.exec(path))) {
        const table = decodeURIComponent(match[1]);
        if (req.method === "GET") return send(res, 200, this.db.rows(table));
        const where = (body?.match ?? {}) as Row;
        const matches = (row: Row) => Object.entries(where).every(([column, value]) => row[column] === value);
        if (req.method === "POST") return send(res, 200, this.db.insert(table, service, (body?.rows ?? []) as Row[]));
        if (req.method === "PATCH") return send(res, 200, this.db.update(table, service, matches, (body?.set ?? {}) as Row));
        if (req.method === "DELETE") return send(res, 200, this.db.delete(table, service, matches));
      }
      if ((match = /^\/failures\/([^/]+)$/.exec(path)) && req.method === "POST") {
        this.db.failTable(decodeURIComponent(match[1]), (body as TableFailure | null) ?? null);
        return send(res, 200, { ok: true });
      }
      if ((match = /^\/storage\/([^/]+)$/.exec(path)) && req.method === "POST") {
        const object = body as { path?: string; text?: string; contentType?: string } | null;
        const stored = this.storage.put(
          decodeURIComponent(match[1]),
          String(object?.path ?? ""),
          Buffer.from(object?.text ?? "", "utf8"),
          object?.contentType ?? "application/octet-stream",
          true,
        );
        return stored === "no-bucket" ? send(res, 404, { message: "no such bucket" }) : send(res, 200, { ok: true });
      }
      if ((match = /^\/storage\/([^/]+)$/.exec(path)) && req.method === "GET") {
        const objects = this.storage.objects(decodeURIComponent(match[1]));
        return send(
          res,
          200,
          Object.fromEntries(
            Object.entries(objects).map(([name, object]) => [
              name,
              { contentType: object.contentType, size: object.data.length, text: object.data.toString("utf8") },
            ]),
          ),
        );
      }
      send(res, 404, { message: `no control route ${req.method} ${path}` });
    } catch (error) {
      const status = error instanceof DatabaseError ? error.status : 400;
      send(res, status, { message: error instanceof Error ? error.message : String(error) });
    }
  }
}

/** A stand-in for tests, seeded, on loopback, with its control routes open to `controlToken`. */
export async function startBackendStandIn(seed: Seed = {}, port = 0): Promise<BackendStandIn> {
  const standIn = new BackendStandIn({ controlToken: randomBytes(16).toString("hex"), playMail: true });
  standIn.reset(seed);
  return standIn.start(port);
}
