// The meeting documents panel's data: the meeting's documents and fills, the automatic fill
// of each attached template once the summary exists, and completing a fill's fields by hand.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import type { DocumentRecord } from "../documents";
import { fillDocument, listMeetingFills, saveFillFields } from "./fillBackend";
import { withFillFirst, type AttachedDocument, type DocumentFill } from "./fillTypes";
import { listMeetingDocuments, withDocumentFirst } from "./meetingDocuments";

/** A document the panel fills by itself: an analysed template with fields and no fill yet. */
export function autoFillCandidates(
  documents: readonly AttachedDocument[],
  fills: readonly DocumentFill[],
  alreadyStarted: ReadonlySet<string>,
): AttachedDocument[] {
  return documents.filter(
    (document) =>
      document.usage === "fill" &&
      (document.state === "analyzed" || document.state === "filled") &&
      document.fields.length > 0 &&
      !fills.some((fill) => fill.template_document_id === document.id) &&
      !alreadyStarted.has(document.id),
  );
}

export function fillOf(fills: readonly DocumentFill[], documentId: string): DocumentFill | undefined {
  return fills.find((fill) => fill.template_document_id === documentId);
}

export function useMeetingDocumentsPanel(meetingId: string, summaryReady: boolean) {
  const [documents, setDocuments] = useState<AttachedDocument[]>([]);
  const [fills, setFills] = useState<DocumentFill[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [documentsError, setDocumentsError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  // Only a successful read of the fills tells which templates still need one: after a
  // failed read every template may already have its fill, so nothing starts by itself.
  const [fillsKnown, setFillsKnown] = useState(false);
  const [running, setRunning] = useState<ReadonlySet<string>>(new Set());
  const fillsRef = useRef(fills);
  fillsRef.current = fills;
  const started = useRef(new Set<string>());
  // Bumped when the meeting changes or the panel goes away: a sequence of automatic fills
  // of an older generation stops before its next document.
  const generation = useRef(0);

  useEffect(() => {
    const mine = ++generation.current;
    started.current = new Set();
    setDocuments([]);
    setFills([]);
    setLoaded(false);
    setDocumentsError(null);
    setFillsKnown(false);
    setRunning(new Set());
    const documentsRead = listMeetingDocuments(meetingId).then(
      (rows) => mine === generation.current && setDocuments(rows),
      (error: unknown) => {
        if (mine !== generation.current) return;
        setDocumentsError(errorMessage(error));
        Toasts.error("Couldn't load documents", errorMessage(error));
      },
    );
    const fillsRead = listMeetingFills(meetingId).then(
      (rows) => {
        if (mine !== generation.current) return;
        setFills(rows);
        setFillsKnown(true);
      },
      (error: unknown) => console.warn("meeting fills failed to load; no automatic fills", error),
    );
    void Promise.all([documentsRead, fillsRead]).then(() => mine === generation.current && setLoaded(true));
    return () => {
      generation.current++;
    };
  }, [meetingId, attempt]);

  useEffect(() => {
    if (!loaded || !summaryReady || !fillsKnown) return;
    const candidates = autoFillCandidates(documents, fillsRef.current, started.current);
    if (candidates.length === 0) return;
    for (const candidate of candidates) started.current.add(candidate.id);
    const mine = generation.current;
    void (async () => {
      for (const candidate of candidates) {
        if (mine !== generation.current) return;
        setRunning((ids) => new Set(ids).add(candidate.id));
        try {
          const fill = await fillDocument({ templateDocumentId: candidate.id, meetingId });
          if (mine === generation.current) setFills((list) => withFillFirst(list, fill));
        } catch (error) {
          if (mine === generation.current) Toasts.error("Couldn't fill a document", errorMessage(error));
        } finally {
          setRunning((ids) => {
            const next = new Set(ids);
            next.delete(candidate.id);
            return next;
          });
        }
      }
    })();
  }, [documents, loaded, summaryReady, fillsKnown, meetingId]);

  const completeField = useCallback(async (fill: DocumentFill, index: number, value: string) => {
    const fields = fill.fields.map((field, i) => (i === index ? { ...field, value, needs_input: false } : field));
    setFills((list) => list.map((other) => (other.id === fill.id ? { ...fill, fields } : other)));
    try {
      const saved = await saveFillFields(fill.id, fields);
      setFills((list) => list.map((other) => (other.id === fill.id ? saved : other)));
    } catch (error) {
      Toasts.error("Couldn't save", errorMessage(error));
      setFills((list) => list.map((other) => (other.id === fill.id ? fill : other)));
    }
  }, []);

  const attach = useCallback((document: DocumentRecord) => setDocuments((list) => withDocumentFirst(list, document)), []);

  const [retrying, setRetrying] = useState(false);
  /** Reads the fills again after a failed read; success lets the automatic fills start. */
  const retryFills = useCallback(() => {
    const mine = generation.current;
    setRetrying(true);
    listMeetingFills(meetingId).then(
      (rows) => {
        if (mine !== generation.current) return;
        setFills(rows);
        setFillsKnown(true);
        setRetrying(false);
      },
      (error: unknown) => {
        if (mine !== generation.current) return;
        setRetrying(false);
        Toasts.error("Couldn't load fills", errorMessage(error));
      },
    );
  }, [meetingId]);

  // Both reads have settled and the fills' did not succeed.
  const fillsFailed = loaded && !fillsKnown;
  /** Reads the documents and their fills again after the documents could not be read. */
  const retryDocuments = useCallback(() => setAttempt((count) => count + 1), []);

  return { documents, documentsError, retryDocuments, fills, loaded, running, completeField, attach, fillsFailed, retryFills, retrying };
}
