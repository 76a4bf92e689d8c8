// Streamed answers from the backend's assistant functions. One request per call; the
// returned handle aborts it, and an aborted request ends without a word to any handler.
import { postFunction } from "../../backend/functions";
import {
  ASK_EVENT_TYPES,
  readAssistantStream,
  type AssistantEventType,
  type AssistantStreamHandlers,
} from "./readAssistantStream";
import { meetingSourceSchema, type MeetingSource } from "./schemas";

export interface StreamHandle {
  abort: () => void;
}

export interface HistoryMessage {
  role: "user" | "assistant";
  content: string;
}

function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

/**
 * POSTs `body` to the backend function `name` and reads its answer as an event stream of
 * the given types. `onResponse` sees the response before its body is read.
 */
export function streamFunction(
  name: string,
  body: unknown,
  handlers: AssistantStreamHandlers,
  types: ReadonlySet<AssistantEventType>,
  onResponse?: (response: Response) => void,
): StreamHandle {
  const controller = new AbortController();
  const { signal } = controller;
  void (async () => {
    let response: Response;
    try {
      response = await postFunction(name, body, { signal });
    } catch (reason) {
      if (!signal.aborted) handlers.onError(asError(reason));
      return;
    }
    if (signal.aborted) return;
    if (!response.body) {
      handlers.onError(new Error(`HTTP ${response.status}`));
      return;
    }
    onResponse?.(response);
    await readAssistantStream(response, handlers, signal, types);
  })();
  return { abort: () => controller.abort() };
}

/** The meetings an answer drew on, from its `x-velmor-sources` header; [] when unreadable. */
export function meetingSourcesFromHeader(header: string | null): MeetingSource[] {
  if (!header) return [];
  try {
    const parsed: unknown = JSON.parse(decodeURIComponent(header));
    if (!Array.isArray(parsed)) return [];
    return parsed.flatMap((entry) => {
      const source = meetingSourceSchema.safeParse(entry);
      return source.success ? [source.data] : [];
    });
  } catch {
    return [];
  }
}

export type AskStreamHandlers = Omit<AssistantStreamHandlers, "onSources" | "onSearchState"> & {
  /** The meetings the answer drew on. */
  onSources?: (sources: MeetingSource[]) => void;
};

export interface AskStreamOptions {
  useAgent?: boolean;
  scope?: string;
  meetingId?: string;
}

/** Asks the agent ("velmor-agent") or the meeting history ("ask-history") a question. */
export function askStream(
  question: string,
  history: HistoryMessage[],
  handlers: AskStreamHandlers,
  options: AskStreamOptions = {},
): StreamHandle {
  const { onSources, ...streamHandlers } = handlers;
  const body: Record<string, unknown> = { question, messages: history };
  if (options.scope !== undefined) body.scope = options.scope;
  if (options.meetingId !== undefined) body.meeting_id = options.meetingId;
  return streamFunction(
    options.useAgent ? "velmor-agent" : "ask-history",
    body,
    streamHandlers,
    ASK_EVENT_TYPES,
    onSources
      ? (response) => {
          const sources = meetingSourcesFromHeader(response.headers.get("x-velmor-sources"));
          if (sources.length > 0) onSources(sources);
        }
      : undefined,
  );
}
