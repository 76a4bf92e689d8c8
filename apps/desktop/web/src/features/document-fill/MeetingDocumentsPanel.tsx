// "Documents" on a meeting's page: the attached forms, filled from the transcript once the
// summary exists, with whatever Velmor could not fill left to complete by hand.
import { useMemo } from "react";
import { Link } from "react-router";
import { readOfStore } from "../../lib/read";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ReadView } from "../../ui";
import { AttachDocumentPopover } from "./AttachDocumentPopover";
import { FieldChecklist } from "./FieldChecklist";
import { filledCount, type AttachedDocument, type DocumentFill } from "./fillTypes";
import { fillOf, useMeetingDocumentsPanel } from "./useAutomaticFills";

export interface MeetingDocumentsPanelProps {
  meetingId: string;
  /** The meeting's summary has been generated. */
  summaryReady: boolean;
}

export function MeetingDocumentsPanel({ meetingId, summaryReady }: MeetingDocumentsPanelProps) {
  const { documents, documentsError, retryDocuments, fills, loaded, running, completeField, attach, fillsFailed, retryFills, retrying } =
    useMeetingDocumentsPanel(meetingId, summaryReady);
  const attachedIds = useMemo(() => new Set(documents.map((document) => document.id)), [documents]);
  return (
    <Card data-testid="meeting-documents">
      <CardHeader className="flex flex-row items-start justify-between gap-3">
        <div>
          <CardTitle>Documents</CardTitle>
          <CardDescription>Velmor fills these from the transcript. Tap anything it couldn't fill to complete it by hand.</CardDescription>
        </div>
        <AttachDocumentPopover meetingId={meetingId} attachedIds={attachedIds} onAttached={attach} />
      </CardHeader>
      <CardContent>
        <ReadView
          read={readOfStore(documents, { loading: !loaded, error: documentsError })}
          compact
          failureTitle="Couldn't load documents"
          retry={retryDocuments}
          loading={<p className="text-sm text-muted">Loading…</p>}
        >
          {(documents) =>
            documents.length === 0 ? (
              <p className="text-sm text-muted">
                No documents attached. Use Add document to attach a form or contract — Velmor fills it from this meeting's transcript.
              </p>
            ) : (
              <ul className="flex flex-col gap-4">
                {fillsFailed && (
                  <li role="alert" className="flex items-center gap-2 text-xs text-muted">
                    <span className="flex-1">Couldn't read this meeting's fills.</span>
                    <Button size="sm" variant="outline" disabled={retrying} onClick={retryFills}>
                      Try again
                    </Button>
                  </li>
                )}
                {documents.map((document) => (
                  <MeetingDocumentRow
                    key={document.id}
                    document={document}
                    fill={fillOf(fills, document.id)}
                    fillsUnknown={fillsFailed}
                    filling={running.has(document.id)}
                    onComplete={(fill, index, value) => completeField(fill, index, value)}
                  />
                ))}
              </ul>
            )
          }
        </ReadView>
      </CardContent>
    </Card>
  );
}

function rowBadge(document: AttachedDocument, fill: DocumentFill | undefined, filling: boolean, fieldCount: number, filled: number): string {
  if (document.usage === "context") return "Context";
  if (document.state === "analyzing" || document.state === "uploaded") return "Analyzing…";
  if (document.state === "failed") return "Failed";
  if (filling || fill?.state === "filling") return "Filling…";
  if (fieldCount > 0) return `${filled} / ${fieldCount} filled`;
  return "Analyzed";
}

interface MeetingDocumentRowProps {
  document: AttachedDocument;
  fill: DocumentFill | undefined;
  /** The meeting's fills could not be read: a fill may exist that the row does not know. */
  fillsUnknown: boolean;
  filling: boolean;
  onComplete: (fill: DocumentFill, index: number, value: string) => Promise<void>;
}

function MeetingDocumentRow({ document, fill, fillsUnknown, filling, onComplete }: MeetingDocumentRowProps) {
  const fields = fill ? fill.fields : document.fields;
  const badge = rowBadge(document, fill, filling, fields.length, filledCount(fields));
  return (
    <li className="flex flex-col gap-2" data-testid="meeting-document" data-document-id={document.id}>
      <div className="flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate text-sm font-medium">{document.name}</span>
        <Badge variant="secondary">{badge}</Badge>
        <Button asChild size="sm" variant="ghost">
          <Link to={`/documents/${document.id}`}>Open</Link>
        </Button>
      </div>
      {document.usage === "context" ? (
        <p className="text-xs text-muted">Attached as background context — Velmor reads it but won't fill it.</p>
      ) : fields.length === 0 ? (
        <p className="text-xs text-muted">No fillable fields detected.</p>
      ) : (
        <>
          <FieldChecklist fields={fields} completable={!!fill} onComplete={fill ? (index, value) => onComplete(fill, index, value) : undefined} />
          {filling ? (
            <p className="text-xs text-muted">Filling from the transcript…</p>
          ) : (
            !fill && !fillsUnknown && <p className="text-xs text-muted">Velmor fills this once the summary is ready.</p>
          )}
        </>
      )}
    </li>
  );
}
