// The backend functions behind agent actions: reading a typed command into intents,
// running confirmed intents, and undoing one write.
import { BackendClient } from "../../backend/client";
import { parseFunctionError } from "../../backend/functions";
import type { LooseIntent } from "./describeIntent";

export interface ProposedIntents {
  intents: LooseIntent[];
  summary: string;
  clarification: string | null;
  connected: string[];
}

export interface ActionResult {
  intent_kind: string;
  connector_id: string | null;
  status: "applied" | "failed" | "skipped";
  external_url: string | null;
  ledger_id: string | null;
  error: string | null;
}

export interface DispatchReply {
  results: ActionResult[];
  undoWindowMs: number;
}

type Reply = Record<string, unknown>;

async function invokeFunction(name: string, body: Record<string, unknown>): Promise<Reply> {
  const { data, error } = await BackendClient.functions.invoke(name, { body });
  if (error) throw new Error((await parseFunctionError(error)).message);
  return data && typeof data === "object" ? (data as Reply) : {};
}

const stringOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];

export function normaliseActionResult(raw: unknown): ActionResult {
  const result = raw && typeof raw === "object" ? (raw as Reply) : {};
  return {
    intent_kind: typeof result.intent_kind === "string" ? result.intent_kind : "",
    connector_id: stringOrNull(result.connector_id),
    status: result.status === "applied" || result.status === "failed" ? result.status : "skipped",
    external_url: stringOrNull(result.external_url),
    ledger_id: stringOrNull(result.ledger_id),
    error: stringOrNull(result.error),
  };
}

export async function commandToIntents(text: string, meetingId?: string | null): Promise<ProposedIntents> {
  const body: Record<string, unknown> = { text };
  if (meetingId) body.meeting_id = meetingId;
  const reply = await invokeFunction("command-to-intents", body);
  const intents = Array.isArray(reply.intents)
    ? reply.intents.filter(
        (intent): intent is LooseIntent =>
          !!intent && typeof intent === "object" && typeof (intent as Reply).kind === "string",
      )
    : [];
  return {
    intents,
    summary: typeof reply.summary === "string" ? reply.summary : "",
    clarification: stringOrNull(reply.clarification),
    connected: strings(reply.connected),
  };
}

export async function dispatchActions(request: {
  intents: readonly object[];
  confirmExternal: boolean;
  meetingId?: string | null;
  calendarProvider?: string | null;
}): Promise<DispatchReply> {
  const body: Record<string, unknown> = { intents: request.intents, confirm_external: request.confirmExternal };
  if (request.meetingId) body.meeting_id = request.meetingId;
  if (request.calendarProvider) body.calendar_provider = request.calendarProvider;
  const reply = await invokeFunction("dispatch-actions", body);
  return {
    results: Array.isArray(reply.results) ? reply.results.map(normaliseActionResult) : [],
    undoWindowMs: typeof reply.undo_window_ms === "number" ? reply.undo_window_ms : 0,
  };
}

/** True only when the backend answers that the write was undone. */
export async function undoIntegrationWrite(writeId: string): Promise<boolean> {
  const reply = await invokeFunction("undo-integration-write", { write_id: writeId });
  return reply.undone === true;
}
