// The realtime protocol (Phoenix channels over WebSocket, JSON serialisers 1.0.0 and
// 2.0.0): channel join and leave, heartbeats, access-token updates, and
// "postgres_changes" for the rows a subscriber may see.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import type { Caller, Database, RowChange } from "./database";
import { columnPredicate } from "./filters";

interface Binding {
  id: number;
  event: string;
  schema: string;
  table?: string;
  filter?: string;
}

interface Subscription {
  topic: string;
  joinRef: string | null;
  bindings: Binding[];
  caller: Caller;
}

interface Connection {
  subscriptions: Map<string, Subscription>;
  write: (message: Message) => void;
}

interface Message {
  join_ref: string | null;
  ref: string | null;
  topic: string;
  event: string;
  payload: Record<string, unknown>;
}

export class RealtimeService {
  private server = new WebSocketServer({ noServer: true });
  private nextBindingId = 1;
  private connections = new Map<WebSocket, Connection>();

  constructor(
    private readonly db: Database,
    private readonly callerOfToken: (token: string | null) => Caller,
  ) {
    db.changes.on("change", (change: RowChange) => this.broadcast(change));
  }

  upgrade(req: IncomingMessage, socket: Duplex, head: Buffer, url: URL): void {
    const v1 = url.searchParams.get("vsn") === "1.0.0";
    const apikey = url.searchParams.get("apikey");
    this.server.handleUpgrade(req, socket, head, (ws) => {
      const subscriptions = new Map<string, Subscription>();
      const write = (message: Message) =>
        ws.send(
          JSON.stringify(
            v1 ? message : [message.join_ref, message.ref, message.topic, message.event, message.payload],
          ),
        );
      ws.on("message", (data) => {
        let message: Message;
        try {
          const parsed = JSON.parse(String(data));
          message = Array.isArray(parsed)
            ? { join_ref: parsed[0], ref: parsed[1], topic: parsed[2], event: parsed[3], payload: parsed[4] ?? {} }
            : (parsed as Message);
        } catch {
          return;
        }
        this.onMessage(message, subscriptions, write, apikey);
      });
      ws.on("close", () => this.connections.delete(ws));
      this.connections.set(ws, { subscriptions, write });
    });
  }

  private onMessage(
    message: Message,
    subscriptions: Map<string, Subscription>,
    write: (message: Message) => void,
    apikey: string | null,
  ): void {
    const reply = (status: string, response: Record<string, unknown> = {}) =>
      write({ join_ref: message.join_ref, ref: message.ref, topic: message.topic, event: "phx_reply", payload: { status, response } });

    switch (message.event) {
      case "heartbeat":
        reply("ok");
        return;
      case "phx_join": {
        const config = (message.payload.config ?? {}) as { postgres_changes?: Omit<Binding, "id">[] };
        const token = (message.payload.access_token as string | undefined) ?? apikey;
        const bindings = (config.postgres_changes ?? []).map((binding) => ({ ...binding, id: this.nextBindingId++ }));
        subscriptions.set(message.topic, {
          topic: message.topic,
          joinRef: message.join_ref,
          bindings,
          caller: this.callerOfToken(token),
        });
        reply("ok", { postgres_changes: bindings });
        write({
          join_ref: message.join_ref,
          ref: null,
          topic: message.topic,
          event: "system",
          payload: { status: "ok", message: "Subscribed to PostgreSQL", extension: "postgres_changes", channel: message.topic.replace(/^realtime:/, "") },
        });
        return;
      }
      case "access_token": {
        const subscription = subscriptions.get(message.topic);
        if (subscription) subscription.caller = this.callerOfToken(message.payload.access_token as string);
        return;
      }
      case "phx_leave":
        subscriptions.delete(message.topic);
        reply("ok");
        write({ join_ref: message.join_ref, ref: message.ref, topic: message.topic, event: "phx_close", payload: {} });
        return;
      default:
        if (subscriptions.has(message.topic) && message.ref) reply("ok");
    }
  }

  private broadcast(change: RowChange): void {
    for (const { subscriptions, write } of this.connections.values()) {
      for (const subscription of subscriptions.values()) {
        const row = change.record ?? change.oldRecord ?? {};
        if (!this.db.visible(change.table, row, subscription.caller)) continue;
        const ids = subscription.bindings.filter((binding) => this.matches(binding, change)).map((binding) => binding.id);
        if (ids.length === 0) continue;
        write({
          join_ref: subscription.joinRef,
          ref: null,
          topic: subscription.topic,
          event: "postgres_changes",
          payload: {
            ids,
            data: {
              schema: "public",
              table: change.table,
              commit_timestamp: change.at,
              type: change.type,
              columns: [],
              record: change.record ?? {},
              old_record: change.oldRecord ?? {},
              errors: null,
            },
          },
        });
      }
    }
  }

  private matches(binding: Binding, change: RowChange): boolean {
    if (binding.event !== "*" && binding.event.toUpperCase() !== change.type) return false;
    if (binding.schema && binding.schema !== "*" && binding.schema !== "public") return false;
    if (binding.table && binding.table !== "*" && binding.table !== change.table) return false;
    if (!binding.filter) return true;
    const equals = binding.filter.indexOf("=");
    const predicate = columnPredicate(binding.filter.slice(0, equals), binding.filter.slice(equals + 1));
    return predicate(change.record ?? change.oldRecord ?? {});
  }

  close(): void {
    for (const ws of this.connections.keys()) ws.terminate();
    this.server.close();
  }
}
