// The documents attached to one meeting, read and kept live for the meeting's panels.
import type { RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { useEffect, useState } from "react";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { normalizeDocumentFields, type DocumentRecord } from "../documents";
import type { AttachedDocument } from "./fillTypes";

/** A stored document with its fields read into their normalised form. */
export function attachedDocument(row: DocumentRecord | Record<string, unknown>): AttachedDocument {
  return { ...(row as DocumentRecord), fields: normalizeDocumentFields(row.fields) };
}

/** The meeting's documents, newest first. */
export async function listMeetingDocuments(meetingId: string): Promise<AttachedDocument[]> {
  const { data, error } = await BackendClient.from("documents").select("*").eq("meeting_id", meetingId).order("created_at", { ascending: false });
  if (error) throw new Error(`Couldn't load documents: ${errorMessage(error)}`);
  return ((data ?? []) as Record<string, unknown>[]).map(attachedDocument);
}

/** Puts a document first, replacing the entry with the same id. */
export function withDocumentFirst(documents: readonly AttachedDocument[], document: DocumentRecord): AttachedDocument[] {
  return [attachedDocument(document), ...documents.filter((other) => other.id !== document.id)];
}

/**
 * Listens on channel `name` to the changes of `table`'s rows of one meeting; answers the
 * removal. A socket the page may not open leaves the panel without live changes only.
 */
export function onMeetingRowChanges(
  name: string,
  table: string,
  meetingId: string,
  onChange: (payload: RealtimePostgresChangesPayload<Record<string, unknown>>) => void,
): () => void {
  const channel = BackendClient.channel(name).on(
    "postgres_changes",
    { event: "*", schema: "public", table, filter: `meeting_id=eq.${meetingId}` },
    onChange,
  );
  try {
    channel.subscribe();
  } catch (error) {
    console.warn(`${name}: no live updates`, error);
  }
  return () => void BackendClient.removeChannel(channel).catch(() => undefined);
}

/** A document change of the meeting applied to the list (a row moved away leaves it). */
function applyDocumentChange(
  documents: readonly AttachedDocument[],
  payload: RealtimePostgresChangesPayload<Record<string, unknown>>,
  meetingId: string,
): AttachedDocument[] {
  if (payload.eventType === "DELETE") {
    const id = (payload.old as { id?: unknown }).id;
    return documents.filter((document) => document.id !== id);
  }
  const row = attachedDocument(payload.new);
  if (row.meeting_id !== meetingId) return documents.filter((document) => document.id !== row.id);
  const index = documents.findIndex((document) => document.id === row.id);
  if (index < 0) return [row, ...documents];
  return documents.map((document, i) => (i === index ? row : document));
}

/**
 * The documents of a running meeting, loaded and kept current on the realtime channel
 * "<purpose>:<meetingId>"; `attach` puts a newly attached one first at once.
 */
export function useMeetingDocuments(meetingId: string, purpose: string) {
  const [read, setRead] = useState<ReadOutcome<AttachedDocument[]>>(readLoading);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setRead(readLoading);
    listMeetingDocuments(meetingId).then(
      (rows) => live && setRead(readReady(rows)),
      (error: unknown) => live && setRead(readFailed(error)),
    );
    // Changes apply to a list that was read; a failed read waits for "Try again".
    const change = (update: (list: AttachedDocument[]) => AttachedDocument[]) =>
      setRead((current) => (current.state === "ready" ? readReady(update(current.data)) : current));
    const stop = onMeetingRowChanges(`${purpose}:${meetingId}`, "documents", meetingId, (payload) => {
      if (live) change((list) => applyDocumentChange(list, payload, meetingId));
    });
    return () => {
      live = false;
      stop();
    };
  }, [meetingId, purpose, attempt]);
  return {
    read,
    retry: () => setAttempt((count) => count + 1),
    attach: (document: DocumentRecord) =>
      setRead((current) => (current.state === "ready" ? readReady(withDocumentFirst(current.data, document)) : current)),
  };
}
