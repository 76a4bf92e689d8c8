import { X } from "lucide-react";
import { useEffect, useState } from "react";
import { readOfStore } from "../../../lib/read";
import { Badge, Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, ReadFailure, Spinner } from "../../../ui";
import { documentSizeLabel, useDocumentStore } from "../../documents";
import {
  clearPick,
  pickableDocuments,
  pickSummary,
  togglePick,
  type PickList,
} from "./launcherRules";

/** Before a recording: PDFs Velmor should fill from the conversation, or keep as context. */
export function AttachDocumentsDialog({
  open,
  onOpenChange,
  onConfirm,
  busy,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: (picks: PickList) => void;
  busy: boolean;
}) {
  const documents = useDocumentStore((state) => state.documents);
  const loading = useDocumentStore((state) => state.isLoading);
  const loaded = useDocumentStore((state) => state.loaded);
  const error = useDocumentStore((state) => state.lastError);
  const [picks, setPicks] = useState<PickList>({});
  const [filter, setFilter] = useState("");

  useEffect(() => {
    if (!open) return;
    setPicks({});
    setFilter("");
    // Fresh each time: documents may have been uploaded or analysed since the last look.
    void useDocumentStore.getState().loadDocuments();
  }, [open]);

  // A failed load is shown as one (with a retry), never as "No PDFs yet".
  const read = readOfStore(documents, { loading: !loaded || (loading && documents.length === 0), error });
  const shown = pickableDocuments(documents, filter);
  const count = Object.keys(picks).length;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Attach documents to this meeting</DialogTitle>
          <DialogDescription>
            Pick PDFs Velmor should fill out from the conversation, or ones it should keep in mind as context. Skip if nothing
            applies — you can always attach later.
          </DialogDescription>
        </DialogHeader>
        <Input placeholder="Filter by name…" value={filter} onChange={(event) => setFilter(event.target.value)} />
        <div className="my-3 flex max-h-72 flex-col gap-2 overflow-y-auto">
          {read.state === "failed" ? (
            <ReadFailure
              title="Couldn't load your documents"
              reason={read.error}
              retry={() => void useDocumentStore.getState().loadDocuments()}
              compact
            />
          ) : read.state === "loading" ? (
            <Spinner />
          ) : shown.length === 0 ? (
            <div className="py-6 text-center">
              <p className="font-medium">{filter.trim() ? "No matches" : "No PDFs yet"}</p>
              <p className="text-xs text-muted">{filter.trim() ? "Try a different filter." : "Upload PDFs from the Documents page first."}</p>
            </div>
          ) : (
            shown.map((document) => (
              <div key={document.id} className="flex items-center gap-2 rounded-md border border-border px-3 py-2 text-sm">
                <span className="min-w-0 flex-1 truncate">{document.name}</span>
                <span className="text-xs text-muted">{documentSizeLabel(document.size_bytes)}</span>
                {document.state !== "analyzed" && document.state !== "filled" && <Badge variant="outline">{document.state}</Badge>}
                {(["fill", "context"] as const).map((usage) => (
                  <Button
                    key={usage}
                    size="sm"
                    variant={picks[document.id] === usage ? "accent" : "outline"}
                    aria-pressed={picks[document.id] === usage}
                    onClick={() => setPicks((current) => togglePick(current, document.id, usage))}
                  >
                    {usage === "fill" ? "To fill" : "Context"}
                  </Button>
                ))}
                {picks[document.id] && (
                  <Button size="iconSm" variant="ghost" aria-label="Clear" onClick={() => setPicks((current) => clearPick(current, document.id))}>
                    <X className="h-3 w-3" aria-hidden />
                  </Button>
                )}
              </div>
            ))
          )}
        </div>
        {count > 0 && <p className="text-xs text-muted">{pickSummary(picks)}</p>}
        <div className="mt-3 flex justify-end gap-2">
          <Button variant="outline" disabled={busy} onClick={() => onConfirm({})}>
            Skip — start without documents
          </Button>
          <Button variant="accent" disabled={busy} onClick={() => onConfirm(picks)}>
            Start recording{count > 0 ? ` (${count})` : ""}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
