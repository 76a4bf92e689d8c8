// The shared reader of a streamed answer (server-sent events). The body may arrive cut
// anywhere — inside a frame's blank line, inside a UTF-8 sequence — so text is decoded as a
// stream and frames are cut only at a complete blank line. Malformed content never fails
// the answer: it is skipped.
import {
  navigationIntentSchema,
  parseActionIntent,
  searchStateEventSchema,
  sourcesEventSchema,
  type ActionIntent,
  type NavigationIntent,
  type WebSource,
} from "./schemas";

export type AssistantEventType =
  | "content_block_delta"
  | "velmor_navigate"
  | "velmor_actions"
  | "velmor_sources"
  | "velmor_search_state";

/** What the Ask endpoints ("velmor-agent", "ask-history") send. */
export const ASK_EVENT_TYPES: ReadonlySet<AssistantEventType> = new Set([
  "content_block_delta",
  "velmor_navigate",
  "velmor_actions",
]);

/** What the live meeting assistant ("meeting-assistant") sends. */
export const MEETING_ASSISTANT_EVENT_TYPES: ReadonlySet<AssistantEventType> = new Set([
  "content_block_delta",
  "velmor_navigate",
  "velmor_sources",
  "velmor_search_state",
]);

export interface ProposedActions {
  summary: string;
  intents: ActionIntent[];
  connected: string[];
}

export interface AssistantStreamHandlers {
  onDelta: (text: string) => void;
  onNavigate?: (intent: NavigationIntent) => void;
  onActions?: (actions: ProposedActions) => void;
  onSources?: (sources: WebSource[]) => void;
  onSearchState?: (active: boolean) => void;
  onDone: () => void;
  onError: (error: Error) => void;
}

const FRAME_END = "\n\n";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function dispatchEvent(event: Record<string, unknown>, types: ReadonlySet<AssistantEventType>, handlers: AssistantStreamHandlers) {
  const type = event.type;
  if (typeof type !== "string" || !types.has(type as AssistantEventType)) return;
  switch (type as AssistantEventType) {
    case "content_block_delta": {
      const delta = event.delta;
      if (isRecord(delta) && delta.type === "text_delta" && typeof delta.text === "string" && delta.text) {
        handlers.onDelta(delta.text);
      }
      return;
    }
    case "velmor_navigate": {
      const parsed = navigationIntentSchema.safeParse(event.intent);
      if (parsed.success) handlers.onNavigate?.(parsed.data);
      return;
    }
    case "velmor_actions": {
      if (!handlers.onActions) return;
      const intents = Array.isArray(event.intents)
        ? event.intents.map(parseActionIntent).filter((intent): intent is ActionIntent => intent !== null)
        : [];
      handlers.onActions({
        summary: typeof event.summary === "string" ? event.summary : "",
        intents,
        connected: Array.isArray(event.connected)
          ? event.connected.filter((id): id is string => typeof id === "string")
          : [],
      });
      return;
    }
    case "velmor_sources": {
      const parsed = sourcesEventSchema.safeParse(event);
      if (parsed.success) handlers.onSources?.(parsed.data.sources);
      return;
    }
    case "velmor_search_state": {
      const parsed = searchStateEventSchema.safeParse(event);
      if (parsed.success) handlers.onSearchState?.(parsed.data.active);
      return;
    }
  }
}

/** Handles one frame: its "data:" lines, each a JSON event; everything else is skipped. */
export function processFrame(frame: string, types: ReadonlySet<AssistantEventType>, handlers: AssistantStreamHandlers): void {
  for (const line of frame.split("\n")) {
    if (!line.startsWith("data:")) continue;
    const payload = line.slice("data:".length).trim();
    if (!payload || payload === "[DONE]") continue;
    let event: unknown;
    try {
      event = JSON.parse(payload);
    } catch {
      continue;
    }
    if (isRecord(event)) dispatchEvent(event, types, handlers);
  }
}

function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

/**
 * Reads `response`'s body to its end, calling the handlers as events arrive, then `onDone`.
 * After `signal` aborts nothing more is delivered and the read ends silently; any other
 * read failure goes to `onError`.
 */
export async function readAssistantStream(
  response: Response,
  handlers: AssistantStreamHandlers,
  signal: AbortSignal | undefined,
  types: ReadonlySet<AssistantEventType>,
): Promise<void> {
  const body = response.body;
  if (!body) {
    handlers.onDone();
    return;
  }
  const reader = body.getReader();
  const decoder = new TextDecoder("utf-8");
  let buffer = "";
  const drainFrames = () => {
    let end = buffer.indexOf(FRAME_END);
    while (end !== -1 && !signal?.aborted) {
      const frame = buffer.slice(0, end);
      buffer = buffer.slice(end + FRAME_END.length);
      processFrame(frame, types, handlers);
      end = buffer.indexOf(FRAME_END);
    }
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (signal?.aborted) return;
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      drainFrames();
    }
    buffer += decoder.decode();
    drainFrames();
    if (signal?.aborted) return;
    if (buffer.trim()) processFrame(buffer, types, handlers);
    buffer = "";
  } catch (reason) {
    if (signal?.aborted) return;
    handlers.onError(asError(reason));
    return;
  } finally {
    if (signal?.aborted) void reader.cancel().catch(() => {});
  }
  handlers.onDone();
}
