import { BriefcaseBusiness, FileText, Search, Trash2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { relativeDayLabel } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { readOfStore } from "../../lib/read";
import { Badge, Button, EmptyState, Input, ReadView, Spinner, Tooltip } from "../../ui";
import { DocumentStateBadge } from "./components/DocumentStateBadge";
import { UploadCard } from "./components/UploadCard";
import { documentListToken, useDocumentStore } from "./documentStore";
import { deleteDocument, setDocumentUsage } from "./documentsApi";
import { fieldCount, searchDocuments } from "./libraryText";
import { uploadIntoLibrary } from "./libraryUpload";
import type { DocumentRecord } from "./types";

/** The document library: upload, search, and the list of the user's documents. */
export function DocumentsPage() {
  const navigate = useNavigate();
  const { documents, isLoading, lastError, loaded, loadDocuments, upsert, remove: forget } = useDocumentStore();
  const [uploading, setUploading] = useState(false);
  const [query, setQuery] = useState("");
  const [usageChanging, setUsageChanging] = useState<string | null>(null);
  const usageRunning = useRef(false);

  // An upload outlives the page: its document opens only while the user is still here.
  const onPage = useRef(true);
  useEffect(() => {
    onPage.current = true;
    return () => {
      onPage.current = false;
    };
  }, []);

  const load = useCallback(async () => {
    await loadDocuments();
    const failure = useDocumentStore.getState().lastError;
    if (failure && onPage.current) Toasts.error("Couldn't load documents", failure);
  }, [loadDocuments]);

  useEffect(() => void load(), [load]);
  // Emptied under the page (another workspace, another user): read the new list.
  const unread = !loaded && !isLoading && !lastError;
  useEffect(() => {
    if (unread) void load();
  }, [unread, load]);

  async function upload(file: File, businessContext: boolean) {
    setUploading(true);
    try {
      await uploadIntoLibrary(file, businessContext, (documentId) => {
        if (onPage.current) navigate(`/documents/${documentId}`);
      });
    } finally {
      setUploading(false);
    }
  }

  async function removeDocument(document: DocumentRecord) {
    if (!window.confirm(`Delete "${document.name}"? This can't be undone.`)) return;
    const handle = userHandle(documentListToken());
    try {
      await deleteDocument(document.id);
      if (handle?.current()) forget(document.id);
    } catch (error) {
      if (handle?.current()) Toasts.error("Delete failed", errorMessage(error));
    }
  }

  async function toggleContext(document: DocumentRecord) {
    if (usageRunning.current) return;
    usageRunning.current = true;
    setUsageChanging(document.id);
    const context = document.usage !== "context";
    // The answer joins the list only while it is still this user's and workspace's.
    const handle = userHandle(documentListToken());
    try {
      const changed = await setDocumentUsage(document.id, context);
      if (!handle?.current()) return;
      upsert(changed);
      if (context) {
        Toasts.success("Added to business context", `Velmor is reading "${document.name}" into the context it uses on every call.`);
      } else {
        Toasts.info("Removed from business context", `"${document.name}" no longer informs Velmor.`);
      }
    } catch (error) {
      if (handle?.current()) Toasts.error("Couldn't update business context", errorMessage(error));
    } finally {
      usageRunning.current = false;
      setUsageChanging(null);
    }
  }

  const shown = searchDocuments(documents, query);

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6">
      <UploadCard busy={uploading} onFile={upload} />
      <div className="relative">
        <Search className="pointer-events-none absolute left-3 top-2.5 h-4 w-4 text-muted" aria-hidden />
        <Input
          className="pl-9"
          placeholder="Search by document name or summary…"
          aria-label="Search documents"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
      </div>
      <ReadView
        read={readOfStore(documents, { loading: !loaded || (isLoading && documents.length === 0), error: lastError })}
        failureTitle="Couldn't load documents"
        retry={() => void load()}
        loading={
          <p className="flex items-center gap-2 py-6 text-sm text-muted">
            <Spinner /> Loading documents…
          </p>
        }
      >
        {(documents) =>
          documents.length === 0 ? (
            <EmptyState icon={FileText} title="No documents yet" description="Upload a PDF above and Velmor will analyze it for you." />
          ) : shown.length === 0 ? (
            <EmptyState icon={Search} title="Nothing matches that search" description="Try a different query." />
          ) : (
            <ul className="flex flex-col gap-2" aria-label="Documents">
              {shown.map((document) => (
                <DocumentRow
                  key={document.id}
                  document={document}
                  changingUsage={usageChanging === document.id}
                  onOpen={() => navigate(`/documents/${document.id}`)}
                  onToggleContext={() => void toggleContext(document)}
                  onDelete={() => void removeDocument(document)}
                />
              ))}
            </ul>
          )
        }
      </ReadView>
    </div>
  );
}

function DocumentRow({
  document,
  changingUsage,
  onOpen,
  onToggleContext,
  onDelete,
}: {
  document: DocumentRecord;
  changingUsage: boolean;
  onOpen: () => void;
  onToggleContext: () => void;
  onDelete: () => void;
}) {
  const fields = fieldCount(document);
  const isContext = document.usage === "context";
  const created = new Date(document.created_at);
  // The row's buttons act on their own; the rest of the row opens the document.
  const own = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <li
      role="link"
      tabIndex={0}
      aria-label={document.name}
      onClick={onOpen}
      onKeyDown={(event) => event.key === "Enter" && event.target === event.currentTarget && onOpen()}
      className="flex cursor-pointer items-center gap-3 rounded-lg border border-border bg-surface px-4 py-3 hover:bg-surface-raised"
    >
      <FileText className="h-5 w-5 shrink-0 text-muted" aria-hidden />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-medium">{document.name}</span>
          <DocumentStateBadge state={document.state} />
        </div>
        <div className="mt-0.5 flex flex-wrap gap-x-2 text-xs text-muted">
          {!Number.isNaN(created.getTime()) && <span>{relativeDayLabel(created)}</span>}
          {fields > 0 && <span>{fields} fields</span>}
          {document.meeting_id && <span>attached to meeting</span>}
          {isContext && <Badge variant="accent">business context</Badge>}
        </div>
      </div>
      <Tooltip content={isContext ? "Remove from business context" : "Use as business context"}>
        <Button
          size="iconSm"
          variant="ghost"
          aria-label={isContext ? "Remove from business context" : "Use as business context"}
          aria-pressed={isContext}
          onClick={own(onToggleContext)}
        >
          {changingUsage ? (
            <Spinner className="h-4 w-4" />
          ) : (
            <BriefcaseBusiness className={mergeClasses("h-4 w-4", isContext ? "text-accent" : "text-muted")} aria-hidden />
          )}
        </Button>
      </Tooltip>
      <Tooltip content="Delete">
        <Button size="iconSm" variant="ghost" aria-label="Delete" onClick={own(onDelete)}>
          <Trash2 className="h-4 w-4 text-muted" aria-hidden />
        </Button>
      </Tooltip>
    </li>
  );
}
