// The backend calls of filled instances and live captures. Each throws an error whose text
// names the step and the cause; the pages turn it into a toast.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import { DOCUMENTS_BUCKET, fieldHasValue, normalizeDocumentFields, signStoragePath, type DocumentField } from "../documents";
import { fillKey, sharedWhileRunning } from "./fillRequests";
import type { DocumentFill, FieldCapture } from "./fillTypes";

/** A stored fill with its fields in their normalised form. */
export function fillFromRow(row: Record<string, unknown>): DocumentFill {
  return { ...(row as unknown as DocumentFill), fields: normalizeDocumentFields(row.fields) };
}

export interface FillRequest {
  templateDocumentId: string;
  meetingId: string;
  counterpartyName?: string;
  counterpartyEmail?: string;
}

const shareRunningFill = sharedWhileRunning<DocumentFill>();

async function requestFill(request: FillRequest): Promise<DocumentFill> {
  const body: Record<string, string> = { template_document_id: request.templateDocumentId, meeting_id: request.meetingId };
  if (request.counterpartyName) body.counterparty_name = request.counterpartyName;
  if (request.counterpartyEmail) body.counterparty_email = request.counterpartyEmail;
  const { data, error } = await BackendClient.functions.invoke("fill-document", { body });
  if (error) throw new Error(`Fill failed: ${(await parseFunctionError(error)).message}`);
  const fill = (data as { fill?: unknown } | null)?.fill;
  if (!fill || typeof fill !== "object") throw new Error("Fill failed: no row returned");
  return fillFromRow(fill as Record<string, unknown>);
}

/** Fills a template for a meeting; a request like one still running shares its result. */
export function fillDocument(request: FillRequest): Promise<DocumentFill> {
  const key = fillKey(request.templateDocumentId, request.meetingId, request.counterpartyEmail);
  return shareRunningFill(key, () => requestFill(request));
}

async function listFills(column: "template_document_id" | "meeting_id", id: string): Promise<DocumentFill[]> {
  const { data, error } = await BackendClient.from("document_fills").select("*").eq(column, id).order("created_at", { ascending: false });
  if (error) throw new Error(`Couldn't load fills: ${errorMessage(error)}`);
  return ((data ?? []) as Record<string, unknown>[]).map(fillFromRow);
}

export const listTemplateFills = (templateDocumentId: string) => listFills("template_document_id", templateDocumentId);
export const listMeetingFills = (meetingId: string) => listFills("meeting_id", meetingId);

/** Stores the fill's fields; it is "filled" once every field has a value, else "filling". */
export async function saveFillFields(fillId: string, fields: DocumentField[]): Promise<DocumentFill> {
  const complete = fields.every(fieldHasValue);
  const { data, error } = await BackendClient.from("document_fills")
    .update({ fields, state: complete ? "filled" : "filling", filled_at: complete ? new Date().toISOString() : null })
    .eq("id", fillId)
    .select("*")
    .single();
  if (error || !data) throw new Error(`Couldn't save: ${errorMessage(error, "no row returned")}`);
  return fillFromRow(data as Record<string, unknown>);
}

/** Deletes the fill and its rendered file. */
export async function deleteFill(fillId: string): Promise<void> {
  const fail = (error: unknown) => new Error(`Couldn't delete fill: ${errorMessage(error)}`);
  const { data, error } = await BackendClient.from("document_fills").select("filled_storage_path").eq("id", fillId).maybeSingle();
  if (error) throw fail(error);
  const path = (data as { filled_storage_path?: unknown } | null)?.filled_storage_path;
  if (typeof path === "string" && path) {
    const removal = await BackendClient.storage.from(DOCUMENTS_BUCKET).remove([path]);
    if (removal.error) throw fail(removal.error);
  }
  const deletion = await BackendClient.from("document_fills").delete().eq("id", fillId);
  if (deletion.error) throw fail(deletion.error);
}

/** A link to the fill's rendered file, valid for an hour. */
export async function signFillFile(fill: Pick<DocumentFill, "filled_storage_path">): Promise<string> {
  if (!fill.filled_storage_path) throw new Error("This fill has no rendered PDF yet.");
  return signStoragePath(fill.filled_storage_path);
}

export interface ExtractRequest {
  meetingId: string;
  field: { label: string; description?: string | null; type?: string | null; audience?: string | null };
  tailText?: string | null;
}

export interface ExtractAnswer {
  found: boolean;
  value: string | null;
  source_quote: string | null;
}

/** Asks the backend to find a variable's value in the conversation so far. */
export async function extractField({ meetingId, field, tailText }: ExtractRequest): Promise<ExtractAnswer> {
  const { data, error } = await BackendClient.functions.invoke("extract-field", {
    body: {
      meeting_id: meetingId,
      field: { label: field.label, description: field.description ?? null, type: field.type ?? null, audience: field.audience ?? null },
      tail_text: tailText ?? null,
    },
  });
  if (error) throw new Error(`Couldn't grab that from the conversation: ${(await parseFunctionError(error)).message}`);
  if (!data || typeof data !== "object") throw new Error("No response from extract-field");
  const answer = data as Record<string, unknown>;
  return {
    found: answer.found === true,
    value: typeof answer.value === "string" ? answer.value : null,
    source_quote: typeof answer.source_quote === "string" ? answer.source_quote : null,
  };
}

export async function listCaptures(meetingId: string): Promise<FieldCapture[]> {
  const { data, error } = await BackendClient.from("meeting_field_captures").select("*").eq("meeting_id", meetingId);
  if (error) throw new Error(`Couldn't load captures: ${errorMessage(error)}`);
  return (data ?? []) as FieldCapture[];
}

export interface CaptureInput {
  meetingId: string;
  varKey: string;
  label: string;
  fieldType: string | null;
  audience: string | null;
  value: string;
  sourceQuote: string | null;
  via: "ai" | "manual";
}

/** Stores the value of a variable for the meeting, replacing an earlier one. */
export async function saveCapture(input: CaptureInput): Promise<FieldCapture> {
  const { data: auth } = await BackendClient.auth.getSession();
  const ownerId = auth.session?.user.id;
  if (!ownerId) throw new Error("Not signed in");
  const { data, error } = await BackendClient.from("meeting_field_captures")
    .upsert(
      {
        meeting_id: input.meetingId,
        owner_id: ownerId,
        var_key: input.varKey,
        label: input.label,
        field_type: input.fieldType,
        audience: input.audience,
        value: input.value,
        source_quote: input.sourceQuote,
        captured_via: input.via,
      },
      { onConflict: "meeting_id,var_key" },
    )
    .select("*")
    .single();
  if (error || !data) throw new Error(`Couldn't save capture: ${errorMessage(error, "no row returned")}`);
  return data as FieldCapture;
}
