import { CloudUpload, TriangleAlert } from "lucide-react";
import { useId, useRef, useState, type DragEvent } from "react";
import { mergeClasses } from "../../../lib/mergeClasses";
import { Button, Card, CardContent, Label, Switch } from "../../../ui";
import { DOCUMENT_PICKER_ACCEPT } from "../uploadRules";

/**
 * The library's upload card: a picker, a drop target over the whole card (only the first
 * of several dropped files is taken), and whether the new document is business context.
 */
export function UploadCard({ busy, onFile }: { busy: boolean; onFile: (file: File, businessContext: boolean) => Promise<void> }) {
  const input = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const [businessContext, setBusinessContext] = useState(false);
  const switchId = useId();

  async function take(files: FileList | null | undefined) {
    const file = files?.[0];
    if (!file || busy) return;
    try {
      await onFile(file, businessContext);
    } finally {
      if (input.current) input.current.value = "";
    }
  }

  function onDrop(event: DragEvent) {
    event.preventDefault();
    setDragging(false);
    void take(event.dataTransfer.files);
  }

  return (
    <Card
      data-testid="upload-card"
      className={mergeClasses("border-dashed transition-colors", dragging && "border-accent bg-accent/5")}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={onDrop}
    >
      <CardContent className="flex flex-col gap-3 p-5">
        <div className="flex items-start gap-3">
          <CloudUpload className="mt-0.5 h-6 w-6 shrink-0 text-accent" aria-hidden />
          <div className="min-w-0 flex-1">
            <p className="font-medium">Upload a document to fill</p>
            <p className="text-sm text-muted">
              PDF or Word (.docx), up to 25 MB. Velmor reads it, summarizes it, and flags every field that needs filling.
            </p>
          </div>
        </div>
        <p className="flex items-start gap-2 rounded-md bg-warning/10 px-3 py-2 text-xs text-muted">
          <TriangleAlert className="mt-0.5 h-3.5 w-3.5 shrink-0 text-warning" aria-hidden />
          Fills best with a native, fillable PDF (real form fields) or a Word doc with form fields or placeholders. Scanned PDFs, or
          plain documents that are just text with blank lines, may not fill every field correctly.
        </p>
        <div className="flex flex-wrap items-center gap-3">
          <Button variant="accent" disabled={busy} onClick={() => input.current?.click()}>
            {busy ? "Analyzing…" : "Pick a file"}
          </Button>
          <span className="text-sm text-muted">…or drop the file anywhere on this card.</span>
          <input
            ref={input}
            type="file"
            className="hidden"
            accept={DOCUMENT_PICKER_ACCEPT}
            data-testid="document-file-input"
            onChange={(event) => void take(event.target.files)}
          />
        </div>
        <div className="flex items-center gap-2">
          <Switch id={switchId} checked={businessContext} onCheckedChange={setBusinessContext} />
          <Label htmlFor={switchId} className="text-sm">
            This describes my business — use it as context on every call
          </Label>
        </div>
      </CardContent>
    </Card>
  );
}
