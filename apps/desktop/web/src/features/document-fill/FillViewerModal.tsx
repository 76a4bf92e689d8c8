// The filled-form viewer, loaded the first time a fill is opened: the rendered PDF page by
// page, or what was filled when there is no PDF to show. It never fails as a whole.
import { ChevronLeft, ChevronRight, Download } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../ui";
import { fillDownloadName } from "./downloadNames";
import { downloadFill } from "./fillActions";
import { signFillFile } from "./fillBackend";
import { filledCount, hasViewableFile, isWordFill, type DocumentFill } from "./fillTypes";
import { FillFieldList, type FillFallbackReason } from "./FillFieldList";
import { PdfPages } from "./PdfPages";

export interface FillViewerModalProps {
  fill: DocumentFill | null;
  templateName: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

type Preview = { kind: "loading" } | { kind: "pdf"; url: string } | { kind: "fallback"; reason: FillFallbackReason };

function firstPreview(fill: DocumentFill): Preview {
  if (!hasViewableFile(fill)) return { kind: "fallback", reason: "no-file" };
  if (isWordFill(fill)) return { kind: "fallback", reason: "word" };
  return { kind: "loading" };
}

export default function FillViewerModal({ fill, templateName, open, onOpenChange }: FillViewerModalProps) {
  const [preview, setPreview] = useState<Preview>({ kind: "loading" });
  const [page, setPage] = useState(1);
  const [pageCount, setPageCount] = useState<number | null>(null);

  // A new copy of the same fill (a list read again) keeps the viewer where it is.
  const fileKey = fill ? `${fill.id}|${fill.filled_storage_path ?? ""}|${fill.state}` : null;
  useEffect(() => {
    if (!open || !fill) return;
    setPage(1);
    setPageCount(null);
    const first = firstPreview(fill);
    setPreview(first);
    if (first.kind !== "loading") return;
    let current = true;
    signFillFile(fill).then(
      (url) => current && setPreview({ kind: "pdf", url }),
      (error: unknown) => {
        console.warn("fill viewer: no link to the file", error);
        if (current) setPreview({ kind: "fallback", reason: "render" });
      },
    );
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed on the file, not the object
  }, [open, fileKey]);

  const showFallback = useCallback((error: Error) => {
    console.warn("fill viewer: the PDF could not be shown", error.message);
    setPreview({ kind: "fallback", reason: "render" });
  }, []);

  if (!fill) return null;
  const title = fill.counterparty_name ? `${templateName} — ${fill.counterparty_name}` : templateName;
  const paged = preview.kind === "pdf" && pageCount !== null && pageCount > 1;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="flex max-h-[92vh] max-w-[800px] flex-col" data-testid="fill-viewer">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>
            Filled form · {filledCount(fill.fields)}/{fill.fields.length} fields
          </DialogDescription>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-auto" data-testid="fill-preview" data-preview={preview.kind}>
          {preview.kind === "loading" && <p className="p-6 text-sm text-muted">Loading the filled form…</p>}
          {preview.kind === "fallback" && <FillFieldList fields={fill.fields} reason={preview.reason} />}
          {preview.kind === "pdf" && (
            <PdfPages url={preview.url} page={page} onPageCount={setPageCount} onFailure={showFallback} />
          )}
        </div>
        <div className="mt-4 flex items-center justify-between gap-3">
          {paged ? (
            <div className="flex items-center gap-2">
              <Button size="iconSm" variant="outline" aria-label="Previous page" disabled={page <= 1} onClick={() => setPage((n) => Math.max(1, n - 1))}>
                <ChevronLeft className="h-4 w-4" aria-hidden />
              </Button>
              <span className="text-sm text-muted">
                Page {page} of {pageCount}
              </span>
              <Button
                size="iconSm"
                variant="outline"
                aria-label="Next page"
                disabled={page >= pageCount}
                onClick={() => setPage((n) => Math.min(pageCount, n + 1))}
              >
                <ChevronRight className="h-4 w-4" aria-hidden />
              </Button>
            </div>
          ) : (
            <span />
          )}
          <Button
            variant="outline"
            disabled={!hasViewableFile(fill)}
            onClick={() => void downloadFill(fill, fillDownloadName(templateName, fill, "kind"))}
          >
            <Download className="h-4 w-4" aria-hidden /> Download
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
