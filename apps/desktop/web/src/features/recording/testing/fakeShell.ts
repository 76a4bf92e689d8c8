// Test doubles for the recording area's unit tests: a desktop shell whose commands are
// answered by the test and whose events the test sends, and a control endpoint on loopback.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export type CommandAnswer = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeShell {
  calls: { command: string; args: unknown }[];
  answers: Record<string, CommandAnswer>;
  emit: (event: string, payload: unknown) => void;
  listenerCount: (event: string) => number;
  /**
   * As the shell does for the main window: what is emitted of these events while the page
   * does not listen to them is kept, and handed over (after the listen reached the shell)
   * when it does; `handedAgain` leads the hand-over, as what a page before was handed last.
   */
  hold: (events: string[], handedAgain?: { event: string; payload: unknown }[]) => void;
  remove: () => void;
}

/** Makes this page a window of the desktop shell with the given label. */
export function installFakeShell(label: string, answers: Record<string, CommandAnswer> = {}): FakeShell {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const held = new Map<string, unknown[]>();
  const shell: FakeShell = {
    calls: [],
    answers: { "plugin:os|platform": () => "linux", ...answers },
    emit: (event, payload) => {
      const handlers = [...(listeners.get(event) ?? [])];
      if (handlers.length === 0) held.get(event)?.push(payload);
      handlers.forEach((handler) => handler(payload));
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    hold: (events, handedAgain = []) => {
      held.clear();
      for (const event of events) held.set(event, handedAgain.filter((item) => item.event === event).map((item) => item.payload));
    },
    remove: () => delete window.__VELMOR_INTERNALS__,
  };
  window.__VELMOR_INTERNALS__ = {
    label,
    async invoke(command, args) {
      shell.calls.push({ command, args: args ?? null });
      const answer = shell.answers[command];
      if (!answer) throw `Command ${command} not found`;
      return answer(args);
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      const waiting = held.get(event);
      if (set.size === 1 && waiting && waiting.length > 0) {
        const handOver = waiting.splice(0);
        // The listen goes to the shell first; the held deliveries come back after it.
        void Promise.resolve().then(() => handOver.forEach((payload) => shell.emit(event, payload)));
      }
      return () => void set.delete(handler);
    },
    async emit(event, payload) {
      shell.emit(event, payload);
    },
  };
  return shell;
}

export interface FakeControlEndpoint {
  port: number;
  token: string;
  stops: number;
  /** What the next stops answer: a status and body. */
  answer: { status: number; body: unknown };
  /** Called for every stop it answers with a 2xx, as the native stop behind it. */
  onStop?: () => void;
  /** When set, stops are answered once it settles (a stop past its time limit). */
  gate?: Promise<void>;
  close: () => Promise<void>;
}

export async function startFakeControlEndpoint(): Promise<FakeControlEndpoint> {
  const endpoint: FakeControlEndpoint = {
    port: 0,
    token: "f".repeat(64),
    stops: 0,
    answer: { status: 200, body: { duration_seconds: 0, channels: 1 } },
    close: async () => {},
  };
  const server: Server = createServer(async (req, res) => {
    const allowed = req.method === "POST" && req.url === "/stop_recording" && req.headers["x-velmor-token"] === endpoint.token;
    if (allowed) endpoint.stops += 1;
    if (allowed && endpoint.gate) await endpoint.gate;
    const { status, body } = allowed ? endpoint.answer : { status: 401, body: "bad token" };
    if (allowed && status < 300) endpoint.onStop?.();
    res.writeHead(status, {
      "content-type": typeof body === "string" ? "text/plain" : "application/json",
      "access-control-allow-origin": "*",
    });
    res.end(typeof body === "string" ? body : JSON.stringify(body));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  endpoint.port = (server.address() as AddressInfo).port;
  endpoint.close = () => new Promise((resolve) => server.close(() => resolve()));
  return endpoint;
}
