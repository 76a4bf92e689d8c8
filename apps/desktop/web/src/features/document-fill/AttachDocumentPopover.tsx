// "Add document": attach an analysed template to the meeting, or upload a new one for it.
import { FileText, Paperclip, Upload } from "lucide-react";
import { useRef, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { Button, Popover, PopoverContent, PopoverTrigger, ReadView, Spinner } from "../../ui";
import { attachDocumentToMeeting, listFillTemplates, uploadDocument, DOCUMENT_PICKER_ACCEPT, type DocumentRecord } from "../documents";

export interface AttachDocumentPopoverProps {
  meetingId: string;
  /** Documents already attached to the meeting (not offered again). */
  attachedIds: ReadonlySet<string>;
  onAttached: (document: DocumentRecord) => void;
}

export function AttachDocumentPopover({ meetingId, attachedIds, onAttached }: AttachDocumentPopoverProps) {
  const [open, setOpen] = useState(false);
  // The templates as read: a failure shows as one, with a retry, never as "nothing to attach".
  const [templates, setTemplates] = useState<ReadOutcome<DocumentRecord[]>>(readLoading);
  const [attaching, setAttaching] = useState(false);
  const [uploading, setUploading] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const answers = useAnswerGuard(meetingId);

  function loadTemplates() {
    const current = answers.latest();
    setTemplates(readLoading);
    listFillTemplates().then(
      (rows) => current() && setTemplates(readReady(rows)),
      (error: unknown) => current() && setTemplates(readFailed(error)),
    );
  }

  function openChanged(next: boolean) {
    setOpen(next);
    if (next) loadTemplates();
  }

  async function attach(template: DocumentRecord) {
    setAttaching(true);
    const handle = userHandle();
    try {
      const attached = await attachDocumentToMeeting(template.id, meetingId);
      if (!handle?.current()) return;
      onAttached(attached);
      Toasts.success("Document attached", `Velmor will fill "${template.name}" from this meeting.`);
      setOpen(false);
    } catch (error) {
      if (handle?.current()) Toasts.error("Couldn't attach", errorMessage(error));
    } finally {
      setAttaching(false);
    }
  }

  async function upload(file: File | undefined) {
    if (!file) return;
    setUploading(true);
    // Uploaded and attached for the user who asked: nothing of it runs or shows after a change of user.
    const handle = userHandle();
    try {
      const uploaded = await uploadDocument(file, false, handle);
      if (!handle?.current()) return;
      const attached = await attachDocumentToMeeting(uploaded.id, meetingId);
      if (!handle.current()) return;
      onAttached(attached);
      Toasts.success("Document uploaded + attached", `Velmor analyzed "${uploaded.name}" and will fill it from this meeting.`);
      setOpen(false);
    } catch (error) {
      if (!handle || handle.current()) Toasts.error("Upload failed", errorMessage(error));
    } finally {
      setUploading(false);
      if (picker.current) picker.current.value = "";
    }
  }

  return (
    <Popover open={open} onOpenChange={openChanged}>
      <PopoverTrigger asChild>
        <Button size="sm" variant="outline">
          <Paperclip className="h-4 w-4" aria-hidden /> Add document
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-80" data-testid="attach-document">
        <p className="font-semibold">Attach a document</p>
        <p className="mb-3 text-xs text-muted">Velmor fills its fields from this meeting's transcript.</p>
        <ReadView
          read={templates}
          compact
          failureTitle="Couldn't load documents"
          retry={loadTemplates}
          loading={<p className="text-sm text-muted">Loading…</p>}
        >
          {(rows) => {
            const offered = rows.filter((template) => !attachedIds.has(template.id));
            return offered.length === 0 ? (
              <p className="text-sm text-muted">No analyzed documents to attach. Upload a PDF below.</p>
            ) : (
              <ul className="flex max-h-56 flex-col gap-1 overflow-auto">
                {offered.map((template) => (
                  <li key={template.id}>
                    <button
                      type="button"
                      disabled={attaching}
                      className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left hover:bg-surface-raised disabled:opacity-50"
                      onClick={() => void attach(template)}
                    >
                      <FileText className="h-4 w-4 shrink-0 text-muted" aria-hidden />
                      <span className="truncate">{template.name}</span>
                    </button>
                  </li>
                ))}
              </ul>
            );
          }}
        </ReadView>
        <div className="mt-3 border-t border-border pt-3">
          <input ref={picker} type="file" hidden accept={DOCUMENT_PICKER_ACCEPT} onChange={(event) => void upload(event.target.files?.[0])} />
          <Button size="sm" variant="secondary" disabled={uploading} onClick={() => picker.current?.click()}>
            {uploading ? <Spinner className="h-4 w-4" /> : <Upload className="h-4 w-4" aria-hidden />}
            {uploading ? "Uploading + analyzing…" : "Upload a PDF or Word doc"}
          </Button>
          <p className="mt-2 text-xs text-muted">Fillable PDFs / Word docs fill best — scanned or plain ones may not.</p>
        </div>
      </PopoverContent>
    </Popover>
  );
}
