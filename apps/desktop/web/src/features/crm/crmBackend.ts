// The backend calls of the CRM panel.
import { BackendClient } from "../../backend/client";
import { throwIfError } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import { crmConnectors, type CrmConnector } from "../integrations";
import { proposalItems, type CrmProposal, type IntegrationWrite } from "./crmLogic";

async function invoke<T>(name: string, body: Record<string, unknown>): Promise<T> {
  const { data, error } = await BackendClient.functions.invoke(name, { body });
  if (error) throw new Error((await parseFunctionError(error)).message);
  return (data ?? {}) as T;
}

export interface ProposeReply extends CrmProposal {
  already_applied: boolean;
}

export async function proposeCrmActions(meetingId: string): Promise<ProposeReply> {
  const reply = await invoke<Partial<ProposeReply>>("apply-meeting-actions", { meeting_id: meetingId, mode: "propose" });
  return {
    already_applied: reply.already_applied === true,
    proposed: Array.isArray(reply.proposed) ? proposalItems(reply.proposed) : [],
    intents: Array.isArray(reply.intents) ? reply.intents : [],
  };
}

export async function applyCrmActions(meetingId: string, intents: unknown[]): Promise<{ results: { status?: unknown }[] }> {
  const reply = await invoke<{ results?: unknown }>("apply-meeting-actions", { meeting_id: meetingId, mode: "apply", intents });
  return { results: Array.isArray(reply.results) ? (reply.results as { status?: unknown }[]) : [] };
}

export async function undoCrmWrite(writeId: string): Promise<void> {
  await invoke("undo-integration-write", { write_id: writeId });
}

/** The meeting's writes, newest first. A failed read throws: no writes is not the same as unknown ones. */
export async function listMeetingWrites(meetingId: string): Promise<IntegrationWrite[]> {
  const { data, error } = await BackendClient.from("integration_writes_public")
    .select("id, connector_id, intent_kind, status, external_url, reversible, undo_expires_at, created_at")
    .eq("source_meeting_id", meetingId)
    .order("created_at", { ascending: false });
  throwIfError(error, "Couldn't load this meeting's CRM updates");
  return (data ?? []) as unknown as IntegrationWrite[];
}

/** The CRM connectors with a connection, in catalogue order. A failed read throws. */
export async function connectedCrms(): Promise<CrmConnector[]> {
  const { data, error } = await BackendClient.from("integration_connections_public").select("connector_id");
  throwIfError(error, "Couldn't load your CRM connections");
  const ids = new Set(((data ?? []) as { connector_id: unknown }[]).map((row) => row.connector_id));
  return crmConnectors.filter((c) => ids.has(c.id));
}
