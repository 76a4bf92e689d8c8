// Scripted backend functions and procedures: each name answers what the test scripted
// (JSON, text or a stream of server-sent events), and every call is recorded.
import type { IncomingMessage, ServerResponse } from "node:http";
import { CORS_HEADERS, exposing, headerMap, send, sleep } from "./http";
import type { Script, ScriptedCall, ScriptedResponse, ScriptHandler } from "./types";

export class ScriptBook {
  private scripts = new Map<string, Script>();
  private served = new Map<string, number>();
  readonly calls: ScriptedCall[] = [];
  /** The stand-in's own functions: answer their names when no script does. */
  builtIn: ((call: ScriptedCall) => ScriptedResponse | undefined) | null = null;
  /** Answers names without a script of their own (none: they do not exist). */
  fallback: ScriptHandler | null = null;

  reset(scripts: Record<string, Script> = {}): void {
    this.scripts = new Map(Object.entries(scripts));
    this.served.clear();
    this.calls.length = 0;
  }

  set(name: string, script: Script): void {
    this.scripts.set(name, script);
    this.served.delete(name);
  }

  has(name: string): boolean {
    return this.scripts.has(name);
  }

  /** The answer for a call: a list is served in order, its last entry repeating. */
  async answerFor(call: ScriptedCall): Promise<ScriptedResponse | undefined> {
    this.calls.push(call);
    if (!this.scripts.has(call.name)) {
      const builtIn = this.builtIn?.(call);
      if (builtIn) return builtIn;
    }
    const script = this.scripts.get(call.name) ?? this.fallback ?? undefined;
    if (script === undefined) return undefined;
    if (typeof script === "function") return script(call);
    if (!Array.isArray(script)) return script;
    const index = this.served.get(call.name) ?? 0;
    this.served.set(call.name, index + 1);
    return script[Math.min(index, script.length - 1)];
  }
}

export function callOf(name: string, req: IncomingMessage, body: unknown, userId: string | null): ScriptedCall {
  return { name, method: req.method ?? "POST", body, headers: headerMap(req), userId };
}

export async function writeScripted(res: ServerResponse, answer: ScriptedResponse): Promise<void> {
  if (answer.delayMs) await sleep(answer.delayMs);
  const status = answer.status ?? 200;
  const headers = exposing({ ...answer.headers });
  const stream = answer.chunks ?? answer.sse?.map((data) => `data: ${data}\n\n`);
  if (stream) {
    res.writeHead(status, {
      ...CORS_HEADERS,
      "content-type": "text/event-stream",
      "cache-control": "no-cache",
      ...headers,
    });
    for (const [index, piece] of stream.entries()) {
      if (index > 0 && answer.chunkDelayMs) await sleep(answer.chunkDelayMs);
      res.write(piece);
    }
    res.end();
    return;
  }
  if (answer.text !== undefined) {
    send(res, status, answer.text, headers);
    return;
  }
  // JSON even when the value is a bare string (a procedure answering an id).
  const body = Buffer.from(JSON.stringify(answer.json ?? null));
  res.writeHead(status, {
    ...CORS_HEADERS,
    "content-type": "application/json; charset=utf-8",
    ...headers,
    "content-length": String(body.length),
  });
  res.end(body);
}
