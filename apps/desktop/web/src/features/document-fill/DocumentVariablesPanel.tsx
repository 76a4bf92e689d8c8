// The variables of a running meeting's documents as one checklist: tap one when it comes up
// and Velmor looks for its value in the conversation so far, or type it.
import { Check, Loader2 } from "lucide-react";
import { useMemo, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import type { ReadOutcome } from "../../lib/read";
import { Button, ReadView, Tooltip } from "../../ui";
import type { DocumentRecord } from "../documents";
import { AttachDocumentPopover } from "./AttachDocumentPopover";
import { isCaptured, type CaptureMap } from "./captures";
import { extractField, saveCapture } from "./fillBackend";
import type { AttachedDocument, FieldCapture } from "./fillTypes";
import { InlineValueInput } from "./InlineValueInput";
import { useCaptures } from "./useCaptures";
import { groupByAudience, liveVariables, recipientQuestions, type LiveVariable } from "./variables";

export interface DocumentVariablesPanelProps {
  meetingId: string;
  /** The read of the meeting's documents. */
  read: ReadOutcome<readonly AttachedDocument[]>;
  /** Reads the documents again after a failure. */
  retry: () => void;
  /** The current partial transcript text: the conversation's latest words. */
  readTailText: () => string;
  onAttached: (document: DocumentRecord) => void;
}

const isAnalyzing = (document: AttachedDocument) => document.state === "analyzing" || document.state === "uploaded";
const NO_DOCUMENTS: readonly AttachedDocument[] = [];

export function DocumentVariablesPanel({ meetingId, read, retry, readTailText, onAttached }: DocumentVariablesPanelProps) {
  const documents = read.state === "ready" ? read.data : NO_DOCUMENTS;
  const { read: capturesRead, retry: retryCaptures, saved } = useCaptures(meetingId);
  const variables = useMemo(() => liveVariables(documents), [documents]);
  const questions = useMemo(() => recipientQuestions(documents), [documents]);
  const analyzing = documents.filter(isAnalyzing).length;
  const attachedIds = useMemo(() => new Set(documents.map((document) => document.id)), [documents]);

  return (
    <section className="flex flex-col gap-3 rounded-lg border border-border p-3" data-testid="document-variables">
      <header className="flex items-center gap-2">
        <h2 className="text-sm font-semibold">Document variables</h2>
        {variables.length > 0 && <span className="text-sm text-muted">· {variables.length}</span>}
        <span className="ml-auto">
          <AttachDocumentPopover meetingId={meetingId} attachedIds={attachedIds} onAttached={onAttached} />
        </span>
      </header>
      <ReadView read={read} compact failureTitle="Couldn't load documents" retry={retry}>
        {() =>
          documents.length === 0 ? (
            <p className="text-sm text-muted">
              Attach a form or contract — its fields show up here as one checklist. Tap a variable when it comes up to grab it from the
              conversation.
            </p>
          ) : (
            <>
              {analyzing > 0 && (
                <p className="text-sm text-muted">
                  Analyzing {analyzing} {analyzing === 1 ? "document" : "documents"}…
                </p>
              )}
              {variables.length > 0 ? (
                // A variable is grabbed or typed only over captures that were read: a value
                // stored but not read would be replaced without the user seeing it.
                <ReadView read={capturesRead} compact failureTitle="Couldn't load captured values" retry={retryCaptures}>
                  {(captures) => (
                    <>
                      <p className="text-xs text-muted">Tap a variable to grab it from the call</p>
                      {groupByAudience(variables).map((group) => (
                        <div key={group.audience}>
                          <p className="mb-1 text-xs font-semibold uppercase text-muted">
                            {group.label}{" "}
                            <span className="font-normal">
                              {group.items.filter((variable) => isCaptured(captures, variable.key)).length}/{group.items.length}
                            </span>
                          </p>
                          <ul className="flex flex-col gap-1">
                            {group.items.map((variable) => (
                              <VariableRow
                                key={variable.key}
                                variable={variable}
                                captures={captures}
                                meetingId={meetingId}
                                readTailText={readTailText}
                                onSaved={saved}
                              />
                            ))}
                          </ul>
                        </div>
                      ))}
                    </>
                  )}
                </ReadView>
              ) : (
                analyzing === 0 && (
                  <p className="text-sm text-muted">
                    No fillable variables detected in the attached {documents.length > 1 ? "documents." : "document."}
                  </p>
                )
              )}
              {questions.length > 0 && (
                <div>
                  <p className="mb-1 text-xs font-semibold uppercase text-muted">Ask the recipient</p>
                  <ul className="list-disc pl-5 text-sm">
                    {questions.map((question) => (
                      <li key={question}>{question}</li>
                    ))}
                  </ul>
                </div>
              )}
            </>
          )
        }
      </ReadView>
    </section>
  );
}

interface VariableRowProps {
  variable: LiveVariable;
  captures: CaptureMap;
  meetingId: string;
  readTailText: () => string;
  onSaved: (row: FieldCapture) => void;
}

function VariableRow({ variable, captures, meetingId, readTailText, onSaved }: VariableRowProps) {
  const [grabbing, setGrabbing] = useState(false);
  const [editing, setEditing] = useState<string | null>(null);
  const capture = captures[variable.key];
  const captured = isCaptured(captures, variable.key);

  const captureInput = (value: string, sourceQuote: string | null, via: "ai" | "manual") => ({
    meetingId,
    varKey: variable.key,
    label: variable.label,
    fieldType: variable.type,
    audience: variable.audience,
    value,
    sourceQuote,
    via,
  });

  async function grab() {
    setGrabbing(true);
    let found = false;
    try {
      const answer = await extractField({
        meetingId,
        field: { label: variable.label, description: variable.description, type: variable.type, audience: variable.audience },
        tailText: readTailText(),
      });
      if (answer.found && answer.value) {
        found = true;
        onSaved(await saveCapture(captureInput(answer.value, answer.source_quote, "ai")));
      }
    } catch (error) {
      Toasts.error("Couldn't grab that", errorMessage(error));
      found = false;
    } finally {
      setGrabbing(false);
    }
    if (!found) setEditing("");
  }

  async function type(value: string) {
    try {
      onSaved(await saveCapture(captureInput(value, null, "manual")));
    } catch (error) {
      Toasts.error("Couldn't save", errorMessage(error));
    }
  }

  return (
    <li className="flex items-start gap-2 text-sm" data-testid="variable" data-key={variable.key} data-captured={captured}>
      {editing !== null ? (
        <InlineValueInput placeholder={variable.label} initial={editing} onSave={(value) => void type(value)} onClose={() => setEditing(null)} />
      ) : captured ? (
        <>
          <Check className="mt-0.5 h-4 w-4 shrink-0 text-success" aria-hidden />
          <span className="text-muted line-through">{variable.label}</span>
          <span className="min-w-0 flex-1 break-words">{capture?.value}</span>
          <Button size="sm" variant="ghost" className="h-6 px-2" onClick={() => setEditing(capture?.value ?? "")}>
            Edit
          </Button>
        </>
      ) : (
        <>
          <Tooltip content="Tap to grab from the conversation">
            <button type="button" disabled={grabbing} className="flex-1 text-left hover:underline" onClick={() => void grab()}>
              {variable.label}
              {grabbing && (
                <span className="ml-2 inline-flex items-center gap-1 text-xs text-muted">
                  <Loader2 className="h-3 w-3 animate-spin" aria-hidden /> grabbing…
                </span>
              )}
            </button>
          </Tooltip>
          <Tooltip content="Type it manually">
            <Button size="sm" variant="ghost" className="h-6 px-2 text-xs" onClick={() => setEditing("")}>
              type
            </Button>
          </Tooltip>
        </>
      )}
    </li>
  );
}
