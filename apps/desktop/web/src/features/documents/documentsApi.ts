// The operations on documents: upload and analysis, usage, attaching, saving fields,
// deleting and signed links. Each throws an error whose text names the step and the cause.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import type { UserHandle } from "../../stores/userHandle";
import { PENDING_STORAGE_PATH, type DocumentField, type DocumentRecord } from "./types";
import { CONTENT_TYPES, documentFormatOf, documentNameOf, SAVE_MOVABLE_STATES, savedFillState, uploadRefusal } from "./uploadRules";

export const DOCUMENTS_BUCKET = "documents";
const SIGNED_URL_SECONDS = 3600;

function documents() {
  return BackendClient.from("documents");
}

/** Reads one document (all columns); null when there is none. */
export async function fetchDocument(id: string): Promise<DocumentRecord | null> {
  const { data, error } = await documents().select("*").eq("id", id).maybeSingle();
  if (error) throw new Error(`Couldn't load document: ${errorMessage(error)}`);
  return (data as DocumentRecord | null) ?? null;
}

async function analyze(id: string): Promise<void> {
  const { error } = await BackendClient.functions.invoke("analyze-document", { body: { document_id: id } });
  if (error) throw new Error(`Analysis failed: ${(await parseFunctionError(error)).message}`);
}

/** What an upload throws once its user is no longer the signed-in one. */
export const UPLOAD_DROPPED = "The upload was dropped: its user changed";

/**
 * Stores a PDF or Word file as a new document of the handle's user and waits for its
 * analysis. A failed upload leaves nothing behind; a failed analysis leaves the document
 * and its file (the document then shows the backend's state). The row's workspace is the
 * backend's choice at the insert: a later switch of workspace changes nothing here. Once
 * the handle no longer holds (another user), no further step runs: nothing is sent under
 * the next user's session (a row already made stays the starting user's, and re-analysing
 * or deleting it later finds its file).
 */
export async function uploadDocument(file: File, businessContext: boolean, handle: UserHandle | null): Promise<DocumentRecord> {
  const refusal = uploadRefusal(file);
  if (refusal) throw new Error(refusal);
  const format = documentFormatOf(file) ?? "pdf";
  if (!handle) throw new Error("Not signed in");
  const userId = handle.userId;
  const step = () => {
    if (!handle.current()) throw new Error(UPLOAD_DROPPED);
  };

  const { data: inserted, error: insertError } = await documents()
    .insert({
      owner_id: userId,
      name: documentNameOf(file.name),
      format,
      storage_path: PENDING_STORAGE_PATH,
      size_bytes: file.size,
      state: "uploaded",
      usage: businessContext ? "context" : "fill",
    })
    .select("*")
    .single();
  if (insertError || !inserted) throw new Error(`Couldn't create document row: ${errorMessage(insertError, "no row returned")}`);
  const row = inserted as DocumentRecord;

  const path = storedPathOf({ id: row.id, owner_id: userId, format });
  const storage = BackendClient.storage.from(DOCUMENTS_BUCKET);
  // The bytes go as the request body with the format's type, not as a multipart form.
  const bytes = await file.arrayBuffer();
  step();
  const { error: uploadError } = await storage.upload(path, bytes, { contentType: CONTENT_TYPES[format], upsert: true });
  step();
  if (uploadError) {
    await documents().delete().eq("id", row.id);
    throw new Error(`Upload failed: ${errorMessage(uploadError)}`);
  }
  // A row that never learns where its file is could not be analysed or cleaned up: undo both.
  const { error: pathError } = await documents().update({ storage_path: path }).eq("id", row.id);
  step();
  if (pathError) {
    await storage.remove([path]);
    await documents().delete().eq("id", row.id);
    throw new Error(`Upload failed: ${errorMessage(pathError)}`);
  }

  await analyze(row.id);
  step();
  // The document is stored and analysed by now: a failed read-back still answers the row we have.
  const analysed = await fetchDocument(row.id).catch(() => null);
  step();
  return analysed ?? { ...row, storage_path: path };
}

/** Where a document's file is stored, or is to be: "<owner id>/<document id>.<format>". */
function storedPathOf(row: { id: string; owner_id: string; format: string }): string {
  return `${row.owner_id}/${row.id}.${row.format}`;
}

interface StorageFacts {
  id: string;
  owner_id: string;
  format: string;
  storage_path: string | null;
}

async function storageFactsOf(id: string): Promise<StorageFacts | null> {
  const { data, error } = await documents().select("id, owner_id, format, storage_path").eq("id", id).maybeSingle();
  if (error) throw new Error(errorMessage(error));
  return (data as StorageFacts | null) ?? null;
}

/**
 * An upload cut off between sending its file and recording where it went (its user signed
 * out meanwhile) leaves its row "pending" with the file stored: the row learns the path
 * once the file is found there, so that it can be analysed. Anything unclear leaves the
 * row as it is (the analysis then says what is missing).
 */
async function recordStoredFile(id: string): Promise<void> {
  const facts = await storageFactsOf(id).catch(() => null);
  if (!facts || facts.storage_path !== PENDING_STORAGE_PATH || !facts.owner_id || !facts.format) return;
  const path = storedPathOf(facts);
  const name = path.slice(facts.owner_id.length + 1);
  const { data: files } = await BackendClient.storage.from(DOCUMENTS_BUCKET).list(facts.owner_id, { search: name });
  if (!files?.some((file) => file.name === name)) return;
  const { error } = await documents().update({ storage_path: path }).eq("id", id).eq("storage_path", PENDING_STORAGE_PATH);
  if (error) console.warn("documents: couldn't record the stored file of", id, errorMessage(error));
}

/** Runs the analysis again and answers the document as it then is. */
export async function reanalyzeDocument(id: string): Promise<DocumentRecord> {
  await recordStoredFile(id);
  await analyze(id);
  const row = await fetchDocument(id);
  if (!row) throw new Error("Document not found after re-analysis");
  return row;
}

async function updateDocument(id: string, patch: Record<string, unknown>, failure: string): Promise<DocumentRecord> {
  const { data, error } = await documents().update(patch).eq("id", id).select("*").maybeSingle();
  if (error) throw new Error(`${failure}: ${errorMessage(error)}`);
  if (!data) throw new Error(`${failure}: document not found`);
  return data as DocumentRecord;
}

/**
 * Makes the document business context (on) or a template to fill (off, which drops its
 * context digest). A document turned into context without a digest is analysed again so
 * that it gets one.
 */
export async function setDocumentUsage(id: string, context: boolean): Promise<DocumentRecord> {
  const patch = context ? { usage: "context" } : { usage: "fill", business_context_summary: null };
  const row = await updateDocument(id, patch, "Couldn't update");
  if (context && row.state === "analyzed" && !row.business_context_summary) return reanalyzeDocument(id);
  return row;
}

export function attachDocumentToMeeting(id: string, meetingId: string): Promise<DocumentRecord> {
  return updateDocument(id, { meeting_id: meetingId }, "Couldn't attach");
}

/** Analysed templates to fill, newest first. */
export async function listFillTemplates(): Promise<DocumentRecord[]> {
  const { data, error } = await documents()
    .select("*")
    .eq("usage", "fill")
    .in("state", ["analyzed", "filled"])
    .order("created_at", { ascending: false });
  if (error) throw new Error(`Couldn't load documents: ${errorMessage(error)}`);
  return (data ?? []) as DocumentRecord[];
}

/**
 * Writes the fields. An analysed document becomes "filled" (with the time) once every field
 * has a value and "analyzed" again when one is emptied; one the backend is still working on,
 * or whose analysis failed, keeps its state. The state is checked by the write itself, so a
 * change the backend makes meanwhile is never overwritten.
 */
export async function saveDocumentFields(id: string, fields: readonly DocumentField[]): Promise<DocumentRecord> {
  const { data, error } = await documents()
    .update({ fields, ...savedFillState(fields) })
    .eq("id", id)
    .in("state", [...SAVE_MOVABLE_STATES])
    .select("*")
    .maybeSingle();
  if (error) throw new Error(`Couldn't save: ${errorMessage(error)}`);
  if (data) return data as DocumentRecord;
  return updateDocument(id, { fields }, "Couldn't save");
}

/**
 * Deletes the document and its stored file. A row still "pending" may belong to an upload
 * cut off after its file was sent: the file where that upload put it goes too.
 */
export async function deleteDocument(id: string): Promise<void> {
  let facts: StorageFacts | null;
  try {
    facts = await storageFactsOf(id);
  } catch (error) {
    throw new Error(`Couldn't delete: ${errorMessage(error)}`);
  }
  const stored = facts?.storage_path;
  const path =
    stored && stored !== PENDING_STORAGE_PATH ? stored : facts?.owner_id && facts.format ? storedPathOf(facts) : null;
  if (path) {
    const { error: removeError } = await BackendClient.storage.from(DOCUMENTS_BUCKET).remove([path]);
    if (removeError) throw new Error(`Couldn't delete: ${errorMessage(removeError)}`);
  }
  const { error: deleteError } = await documents().delete().eq("id", id);
  if (deleteError) throw new Error(`Couldn't delete: ${errorMessage(deleteError)}`);
}

/** A link to a stored file of the bucket "documents", valid for an hour. */
export async function signStoragePath(path: string): Promise<string> {
  const { data, error } = await BackendClient.storage.from(DOCUMENTS_BUCKET).createSignedUrl(path, SIGNED_URL_SECONDS);
  if (error || !data?.signedUrl) throw new Error(`Couldn't sign URL: ${errorMessage(error, "no link returned")}`);
  return data.signedUrl;
}
