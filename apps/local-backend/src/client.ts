// Drives a backend stand-in that runs in another process, through its control routes
// (which answer only with the stand-in's control token).
import type { SentMessage } from "./mail";
import type { Row, ScriptedCall, ScriptedResponse, Seed, SeedUser, SentMail, TableFailure } from "./types";

export class StandInClient {
  constructor(
    readonly url: string,
    private readonly controlToken: string,
  ) {}

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.url}/__standin${path}`, {
      method,
      headers: {
        "x-standin-token": this.controlToken,
        ...(body === undefined ? {} : { "content-type": "application/json" }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`stand-in ${method} ${path}: ${response.status} ${text}`);
    return (text ? JSON.parse(text) : null) as T;
  }

  reset(seed: Seed): Promise<unknown> {
    return this.call("POST", "/reset", seed);
  }

  async addUser(user: SeedUser): Promise<string> {
    return (await this.call<{ id: string }>("POST", "/users", user)).id;
  }

  rows(table: string): Promise<Row[]> {
    return this.call("GET", `/tables/${encodeURIComponent(table)}`);
  }

  insertRows(table: string, rows: Row[]): Promise<Row[]> {
    return this.call("POST", `/tables/${encodeURIComponent(table)}`, { rows });
  }

  /** Sets `set` on the rows whose columns equal `match`, as the backend itself would. */
  updateRows(table: string, match: Row, set: Row): Promise<Row[]> {
    return this.call("PATCH", `/tables/${encodeURIComponent(table)}`, { match, set });
  }

  scriptFunction(name: string, script: ScriptedResponse | ScriptedResponse[]): Promise<unknown> {
    return this.call("POST", `/functions/${encodeURIComponent(name)}`, script);
  }

  scriptProcedure(name: string, script: ScriptedResponse | ScriptedResponse[]): Promise<unknown> {
    return this.call("POST", `/rpc/${encodeURIComponent(name)}`, script);
  }

  calls(): Promise<{ functions: ScriptedCall[]; rpc: ScriptedCall[] }> {
    return this.call("GET", "/calls");
  }

  mails(): Promise<SentMail[]> {
    return this.call("GET", "/mails");
  }

  /** Stores a text object in a bucket, as an upload by the interface would. */
  putObject(bucket: string, path: string, text: string, contentType: string): Promise<unknown> {
    return this.call("POST", `/storage/${encodeURIComponent(bucket)}`, { path, text, contentType });
  }

  /** What the mail functions were asked to send. */
  outbox(): Promise<SentMessage[]> {
    return this.call("GET", "/outbox");
  }

  /** Makes requests on `table` fail as given from now on; null ends it. */
  failTable(table: string, failure: TableFailure | null): Promise<unknown> {
    return this.call("POST", `/failures/${encodeURIComponent(table)}`, failure);
  }
}
