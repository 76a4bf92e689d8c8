// The backend calls the meeting detail page makes itself.
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import { Toasts } from "../../stores/toastStore";
import type { ActionItem, ActionItemDraft } from "./actionDrafts";
import type { CreatedFor } from "./acceptItem";
import { acceptedPatch } from "./acceptItem";
import type { ResearchDepth, ResearchFinding, ResearchSource } from "./research";

export interface SummaryRow {
  meeting_id: string;
  summary_text: string | null;
  decisions: unknown;
  open_questions: unknown;
  generated_at: string | null;
}

export interface ChunkText {
  text: string;
}

/** Shows a failed function call as an error toast with the function's own message. */
export async function reportFunctionError(title: string, error: unknown): Promise<void> {
  Toasts.error(title, (await parseFunctionError(error)).message);
}

export async function loadSummary(meetingId: string): Promise<SummaryRow | null> {
  const { data, error } = await BackendClient.from("summaries").select("*").eq("meeting_id", meetingId).limit(1).maybeSingle();
  if (error) throw new Error(`Couldn't load summary: ${errorMessage(error)}`);
  return (data as SummaryRow | null) ?? null;
}

export async function loadActionItems(meetingId: string): Promise<ActionItem[]> {
  const { data, error } = await BackendClient.from("action_items").select("*").eq("meeting_id", meetingId).order("created_at", { ascending: true });
  if (error) throw new Error(`Couldn't load action items: ${errorMessage(error)}`);
  return (data ?? []) as ActionItem[];
}

export async function loadChunks(meetingId: string): Promise<ChunkText[]> {
  try {
    return await readAllRows<ChunkText>((from, to) =>
      BackendClient.from("transcripts").select("*").eq("meeting_id", meetingId).order("chunk_index", { ascending: true }).range(from, to),
    );
  } catch (error) {
    throw new Error(`Couldn't load transcript: ${errorMessage(error)}`);
  }
}

export async function summarizeMeeting(meetingId: string): Promise<{ summary: SummaryRow; meetingTitle: string | null }> {
  const { data, error } = await BackendClient.functions.invoke("summarize-meeting", { body: { meeting_id: meetingId } });
  if (error) throw error;
  const reply = (data ?? {}) as { summary?: SummaryRow; meeting_title?: unknown };
  if (!reply.summary || typeof reply.summary !== "object") throw new Error("The summary came back empty.");
  return { summary: reply.summary, meetingTitle: typeof reply.meeting_title === "string" && reply.meeting_title ? reply.meeting_title : null };
}

export function embedTranscripts(meetingId: string): void {
  void BackendClient.functions
    .invoke("embed-meeting-transcripts", { body: { meeting_id: meetingId } })
    .then(({ error }) => error && console.warn("embed-meeting-transcripts retry failed", error))
    .catch((error) => console.warn("embed-meeting-transcripts retry failed", error));
}

async function updateItem(id: string, patch: Record<string, unknown>): Promise<{ error: string | null }> {
  const { error } = await BackendClient.from("action_items").update(patch).eq("id", id);
  return { error: error ? errorMessage(error) : null };
}

export const markItemAccepted = (draft: ActionItemDraft, taskId: string | null) => updateItem(draft.item.id, acceptedPatch(draft, taskId));
export const markItemDismissed = (id: string) => updateItem(id, { state: "dismissed", dismissed_at: new Date().toISOString() });
export const markEmailSent = (id: string) => updateItem(id, { state: "accepted", accepted_at: new Date().toISOString() });

/** The task and calendar block an earlier visit already made for an action item. */
export async function findCreatedFor(actionItemId: string): Promise<CreatedFor> {
  const [task, event] = await Promise.all([
    BackendClient.from("tasks").select("id").eq("source_action_item_id", actionItemId).limit(1).maybeSingle(),
    BackendClient.from("calendar_events").select("id").eq("source_action_item_id", actionItemId).limit(1).maybeSingle(),
  ]);
  if (task.error) throw new Error(errorMessage(task.error));
  if (event.error) throw new Error(errorMessage(event.error));
  return { taskId: (task.data as { id: string } | null)?.id ?? null, eventId: (event.data as { id: string } | null)?.id ?? null };
}

export async function draftEmail(input: { meetingId: string; actionItemId: string; recipientName: string | null; itemTitle: string }) {
  const body: Record<string, unknown> = { meeting_id: input.meetingId, action_item_id: input.actionItemId, item_title: input.itemTitle };
  if (input.recipientName) body.recipient_name = input.recipientName;
  const { data, error } = await BackendClient.functions.invoke("draft-email", { body });
  if (error) throw error;
  const reply = (data ?? {}) as { subject?: unknown; body?: unknown };
  return {
    subject: typeof reply.subject === "string" && reply.subject ? reply.subject : null,
    body: typeof reply.body === "string" && reply.body ? reply.body : null,
  };
}

export async function requestResearch(meetingId: string, question: string, source: ResearchSource, depth: ResearchDepth): Promise<void> {
  const { error } = await BackendClient.functions.invoke("research-question", { body: { meeting_id: meetingId, question, source, depth } });
  if (error) throw error;
}

export async function loadFindings(meetingId: string): Promise<ResearchFinding[]> {
  const { data, error } = await BackendClient.from("research_findings").select("*").eq("meeting_id", meetingId).order("created_at", { ascending: false });
  if (error) throw new Error(`Couldn't load research: ${errorMessage(error)}`);
  return (data ?? []) as ResearchFinding[];
}
