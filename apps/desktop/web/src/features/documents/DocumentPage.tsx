import { ArrowLeft, RefreshCw, TriangleAlert } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ComponentType } from "react";
import { useParams } from "react-router";
import { errorMessage } from "../../backend/errors";
import { relativeDayLabel } from "../../lib/format";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { Badge, Button, Card, CardContent, ReadFailure, Skeleton, Spinner, Tooltip } from "../../ui";
import { useBackNavigation } from "../knowledge";
import { useMeetingStore } from "../meetings";
import { DocumentStateBadge } from "./components/DocumentStateBadge";
import { FieldsEditor } from "./components/FieldsEditor";
import { useDocumentStore } from "./documentStore";
import { fetchDocument, reanalyzeDocument, saveDocumentFields } from "./documentsApi";
import { clarifyText, documentSizeLabel, savedFieldsToast } from "./libraryText";
import { documentQuestions, fieldHasValue, normalizeDocumentFields, type DocumentField, type DocumentRecord } from "./types";
import { useStatusPolling } from "./useStatusPolling";

/** The page runs one of these at a time. */
export type DocumentPageAction = "reanalyze" | "fill" | "save";

/** What the document page gives the fill section it hosts. */
export interface DocumentFillSectionProps {
  document: DocumentRecord;
  /** The action the page runs now, if any. */
  runningAction: DocumentPageAction | null;
  /** Runs `work` as the page's fill; does nothing while another action runs. */
  runFill: (work: () => Promise<void>) => Promise<void>;
  /** Takes a newer row of the document (page, fields and store), e.g. once a fill started. */
  takeDocument: (row: DocumentRecord) => void;
}

export interface DocumentPageSlots {
  /** The template's fills, below the summary. */
  FillSection: ComponentType<DocumentFillSectionProps>;
}

const SCANNED_HINT =
  "This PDF appears to be a scan / image-based. Field detection accuracy is lower than for native (text-based) PDFs. Re-export from Word / Google Docs / Pages as a PDF for best results.";

function isAnalyzing(state: string): boolean {
  return state === "analyzing" || state === "uploaded";
}

/** One document: its analysis, its fill section, the questions and the fields to complete. */
export function DocumentPage(slots: DocumentPageSlots) {
  const { id = "" } = useParams();
  // Another document is another page: nothing of the previous one's state carries over.
  return <DocumentView key={id} id={id} {...slots} />;
}

function DocumentView({ id, FillSection }: DocumentPageSlots & { id: string }) {
  const back = useBackNavigation("/documents");
  const cached = useDocumentStore((state) => state.documents.find((document) => document.id === id) ?? null);
  const [document, setDocument] = useState<DocumentRecord | null>(cached);
  const [fields, setFields] = useState<DocumentField[]>(() => normalizeDocumentFields(cached?.fields));
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [action, setAction] = useState<DocumentPageAction | null>(null);
  const running = useRef(false);

  const takeDocument = useCallback((row: DocumentRecord) => {
    setDocument(row);
    setFields(normalizeDocumentFields(row.fields));
    useDocumentStore.getState().upsert(row);
  }, []);

  useEffect(() => {
    let cancelled = false;
    setLoading(true);
    setLoadError(null);
    fetchDocument(id)
      .then((row) => {
        if (!cancelled && row) takeDocument(row);
      })
      .catch((error: unknown) => !cancelled && setLoadError(errorMessage(error)))
      .finally(() => !cancelled && setLoading(false));
    return () => {
      cancelled = true;
    };
  }, [id, takeDocument, attempt]);

  useEffect(() => {
    const meetings = useMeetingStore.getState();
    if (meetings.meetings.length === 0) void meetings.loadMeetings();
  }, []);

  const delayed = useStatusPolling(document, takeDocument);

  const runAction = useCallback(async (kind: DocumentPageAction, work: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setAction(kind);
    try {
      await work();
    } finally {
      running.current = false;
      setAction(null);
    }
  }, []);
  const runFill = useCallback((work: () => Promise<void>) => runAction("fill", work), [runAction]);

  if (!document) {
    return (
      <div className="mx-auto w-full max-w-4xl p-6">
        <Button variant="ghost" size="sm" onClick={back}>
          <ArrowLeft className="h-4 w-4" aria-hidden /> Back
        </Button>
        {loading ? (
          <div className="mt-6 flex flex-col gap-3">
            <Skeleton className="h-7 w-1/2" />
            <Skeleton className="h-4 w-1/3" />
          </div>
        ) : loadError ? (
          <ReadFailure className="mt-6" title="Couldn't load this document" reason={loadError} retry={() => setAttempt((count) => count + 1)} />
        ) : (
          <p className="mt-6 text-sm text-muted">Document not found.</p>
        )}
      </div>
    );
  }

  // An action's answer is the user's who asked: after a change of user it shows nothing.
  const reanalyze = () =>
    runAction("reanalyze", async () => {
      const handle = userHandle();
      try {
        const row = await reanalyzeDocument(document.id);
        if (!handle?.current()) return;
        takeDocument(row);
        Toasts.success("Re-analyzed", `${normalizeDocumentFields(row.fields).length} fields detected`);
      } catch (error) {
        if (handle?.current()) Toasts.error("Re-analyze failed", errorMessage(error));
      }
    });

  const save = () =>
    runAction("save", async () => {
      const handle = userHandle();
      try {
        const row = await saveDocumentFields(document.id, fields);
        if (!handle?.current()) return;
        takeDocument(row);
        Toasts.success(...savedFieldsToast(row));
      } catch (error) {
        if (handle?.current()) Toasts.error("Save failed", errorMessage(error));
      }
    });

  const analyzing = isAnalyzing(document.state);
  const scanned = document.pdf_is_scanned === true;
  const questions = documentQuestions(document.questions);
  const storedFieldCount = normalizeDocumentFields(document.fields).length;
  const filledCount = fields.filter(fieldHasValue).length;
  const created = new Date(document.created_at);
  const retryLabel = document.state === "analyzing" ? "Re-analyze" : "Fill from meeting";

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6">
      <div>
        <Button variant="ghost" size="sm" onClick={back}>
          <ArrowLeft className="h-4 w-4" aria-hidden /> Back
        </Button>
      </div>
      <header className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="truncate text-xl font-semibold">{document.name}</h1>
            <DocumentStateBadge state={document.state} />
            {scanned && (
              <Tooltip content={SCANNED_HINT}>
                <Badge variant="warning" tabIndex={0}>
                  Scanned
                </Badge>
              </Tooltip>
            )}
          </div>
          <p className="mt-1 text-sm text-muted">
            Uploaded {Number.isNaN(created.getTime()) ? "" : relativeDayLabel(created)} · {documentSizeLabel(document.size_bytes)} ·{" "}
            {storedFieldCount} fields detected
            {scanned && " · scanned · OCR'd"}
          </p>
        </div>
        <Tooltip content="Re-run AI analysis on this PDF">
          <span>
            <Button variant="outline" disabled={action !== null || document.state === "analyzing"} onClick={() => void reanalyze()}>
              {action === "reanalyze" ? <Spinner /> : <RefreshCw className="h-4 w-4" aria-hidden />}
              Re-analyze
            </Button>
          </span>
        </Tooltip>
      </header>

      {document.state === "failed" && document.last_error && (
        <div role="alert" className="rounded-md border border-danger/40 bg-danger/10 px-4 py-3 text-sm">
          <p className="font-medium">Last analysis failed</p>
          <p className="text-muted">{document.last_error}</p>
        </div>
      )}

      {delayed && (
        <div role="status" className="flex gap-2 rounded-md border border-warning/40 bg-warning/10 px-4 py-3 text-sm">
          <TriangleAlert className="mt-0.5 h-4 w-4 shrink-0 text-warning" aria-hidden />
          <div>
            <p className="font-medium">
              {document.state === "analyzing" ? "Analysis is taking longer than expected" : "Fill is taking longer than expected"}
            </p>
            <p className="text-muted">The job may have crashed before it could mark itself failed. Click {retryLabel} above to retry.</p>
          </div>
        </div>
      )}

      <Card>
        <CardContent className="flex flex-col gap-2 p-5">
          <h2 className="font-semibold">Summary</h2>
          {document.summary_text ? (
            <p className="whitespace-pre-wrap text-sm">{document.summary_text}</p>
          ) : analyzing ? (
            <div className="flex flex-col gap-2" aria-busy>
              <p className="text-sm text-muted">Analyzing…</p>
              <Skeleton className="h-3 w-full" />
              <Skeleton className="h-3 w-5/6" />
              <Skeleton className="h-3 w-2/3" />
            </div>
          ) : (
            <p className="text-sm text-muted">No summary yet — run "Re-analyze" to generate one.</p>
          )}
        </CardContent>
      </Card>

      <FillSection document={document} runningAction={action} runFill={runFill} takeDocument={takeDocument} />

      {questions.length > 0 && (
        <Card>
          <CardContent className="flex flex-col gap-2 p-5">
            <h2 className="font-semibold">
              Questions for the recipient <span className="text-sm font-normal text-muted">{clarifyText(questions.length)}</span>
            </h2>
            <ul className="list-disc pl-5 text-sm">
              {questions.map((question, index) => (
                <li key={index}>{question}</li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}

      <Card>
        <CardContent className="flex flex-col gap-4 p-5">
          <div className="flex items-center gap-2">
            <h2 className="flex-1 font-semibold">
              Fields{" "}
              {fields.length > 0 && (
                <span className="text-sm font-normal text-muted">
                  · {filledCount} of {fields.length} filled
                </span>
              )}
            </h2>
            <Button variant="accent" size="sm" disabled={action !== null} onClick={() => void save()}>
              {action === "save" && <Spinner />}
              Save
            </Button>
          </div>
          {fields.length > 0 ? (
            <FieldsEditor fields={fields} onChange={setFields} />
          ) : (
            <p className="text-sm text-muted">
              {analyzing
                ? "Detecting fields…"
                : document.state === "failed"
                  ? "Analysis didn't complete. Try Re-analyze."
                  : "No fillable fields detected in this document."}
            </p>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
