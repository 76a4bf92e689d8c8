// "Fill for a meeting" on a template's page: generate a fill for a completed meeting's other
// party, and the list of every fill made from the template.
import { useEffect, useMemo, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { relativeDayLabel } from "../../lib/format";
import { Toasts } from "../../stores/toastStore";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label, ReadFailure } from "../../ui";
import type { DocumentFillSectionProps } from "../documents";
import { useMeetingStore, type Meeting } from "../meetings";
import { fillDownloadName } from "./downloadNames";
import { downloadFill } from "./fillActions";
import { deleteFill, fillDocument, listTemplateFills } from "./fillBackend";
import { filledCount, withFillFirst, type DocumentFill } from "./fillTypes";
import { FilledInstanceRow } from "./FilledInstanceRow";
import { FillViewer } from "./FillViewer";


/** The meeting's first participant not marked as one of ours: the other party. */
export function firstCounterparty(meeting: Meeting | undefined): { name: string; email: string } {
  const participants = (meeting as { participants?: unknown } | undefined)?.participants;
  if (!Array.isArray(participants)) return { name: "", email: "" };
  const other = participants.find((p): p is Record<string, unknown> => !!p && typeof p === "object" && (p as { external?: unknown }).external !== false);
  return {
    name: typeof other?.name === "string" ? other.name : "",
    email: typeof other?.email === "string" ? other.email : "",
  };
}

function meetingLabel(meeting: Meeting): string {
  const title = meeting.title || "Untitled meeting";
  return meeting.created_at ? `${title} · ${relativeDayLabel(new Date(meeting.created_at))}` : title;
}

/** The document page's fill section; the page runs one of its actions at a time. */
export function MeetingFillSection({ document: template, runningAction, runFill }: DocumentFillSectionProps) {
  const meetings = useMeetingStore((state) => state.meetings);
  const meetingsLoaded = useMeetingStore((state) => state.loaded);
  const meetingsError = useMeetingStore((state) => state.loadError);
  const completed = useMemo(() => meetings.filter((meeting) => meeting.status === "completed"), [meetings]);
  const [meetingId, setMeetingId] = useState("");
  const [counterpartyName, setCounterpartyName] = useState("");
  const [counterpartyEmail, setCounterpartyEmail] = useState("");
  const [fills, setFills] = useState<DocumentFill[]>([]);
  const [loading, setLoading] = useState(true);
  // A failed read of the fills is shown as one, with a retry, never as "No fills yet".
  const [fillsError, setFillsError] = useState<string | null>(null);
  const [viewing, setViewing] = useState<DocumentFill | null>(null);
  const answers = useAnswerGuard(template.id);

  function loadFills() {
    const current = answers.latest();
    setLoading(true);
    setFillsError(null);
    listTemplateFills(template.id)
      .then((rows) => current() && setFills(rows))
      .catch((error: unknown) => current() && setFillsError(errorMessage(error)))
      .finally(() => current() && setLoading(false));
  }

  useEffect(() => {
    loadFills();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [template.id]);

  function chooseMeeting(id: string) {
    setMeetingId(id);
    const counterparty = firstCounterparty(completed.find((meeting) => meeting.id === id));
    setCounterpartyName(counterparty.name);
    setCounterpartyEmail(counterparty.email);
  }

  async function generate() {
    if (!meetingId) {
      Toasts.warning("Pick a meeting first", "Select one from the dropdown.");
      return;
    }
    await runFill(async () => {
      try {
        const fill = await fillDocument({
          templateDocumentId: template.id,
          meetingId,
          counterpartyName: counterpartyName.trim() || undefined,
          counterpartyEmail: counterpartyEmail.trim() || undefined,
        });
        setFills((list) => withFillFirst(list, fill));
        const n = filledCount(fill.fields);
        Toasts.success(`Generated fill · ${n} ${n === 1 ? "field" : "fields"} filled`, "Download below or fill again for a different meeting.");
        listTemplateFills(template.id).then(setFills, () => {});
      } catch (error) {
        Toasts.error("Fill failed", errorMessage(error));
      }
    });
  }

  async function remove(fill: DocumentFill) {
    if (!window.confirm("Delete this fill? The PDF will be removed too.")) return;
    try {
      await deleteFill(fill.id);
      setFills((list) => list.filter((other) => other.id !== fill.id));
      Toasts.success("Fill deleted");
    } catch (error) {
      Toasts.error("Couldn't delete", errorMessage(error));
    }
  }

  const templateFilling = template.state === "filling";
  const generating = runningAction === "fill";
  const otherActionRuns = runningAction !== null && !generating;
  const titles = new Map(completed.map((meeting) => [meeting.id, meeting.title || "Untitled meeting"]));

  return (
    <Card data-testid="meeting-fill-section">
      <CardHeader>
        <CardTitle>Fill for a meeting</CardTitle>
        <CardDescription>
          Velmor fills this template for the meeting's other party — the counterparty's name, email, and any specifics they
          shared. Your own profile is used only for fields about you. The template never changes; each fill is a separate
          downloadable PDF.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="fill-meeting">Meeting</Label>
          {completed.length === 0 && meetingsError ? (
            <ReadFailure
              title="Couldn't load your meetings"
              reason={meetingsError}
              retry={() => void useMeetingStore.getState().loadMeetings()}
              compact
            />
          ) : completed.length === 0 && !meetingsLoaded ? (
            <p className="text-sm text-muted">Loading meetings…</p>
          ) : completed.length === 0 ? (
            <p className="text-sm text-muted">No completed meetings yet. Record one and come back here.</p>
          ) : (
            <select
              id="fill-meeting"
              className="h-9 rounded-md border border-border bg-surface px-2 text-sm"
              value={meetingId}
              onChange={(event) => chooseMeeting(event.target.value)}
            >
              <option value="">— Select a meeting —</option>
              {completed.map((meeting) => (
                <option key={meeting.id} value={meeting.id}>
                  {meetingLabel(meeting)}
                </option>
              ))}
            </select>
          )}
        </div>
        {meetingId && (
          <div className="grid gap-3 sm:grid-cols-2">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="fill-counterparty-name">Counterparty name</Label>
              <Input id="fill-counterparty-name" placeholder="Jordan Rivera" value={counterpartyName} onChange={(e) => setCounterpartyName(e.target.value)} />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="fill-counterparty-email">Counterparty email</Label>
              <Input
                id="fill-counterparty-email"
                type="email"
                placeholder="jordan@example.com"
                value={counterpartyEmail}
                onChange={(e) => setCounterpartyEmail(e.target.value)}
              />
            </div>
          </div>
        )}
        <div>
          <Button disabled={!meetingId || otherActionRuns || templateFilling || generating} onClick={() => void generate()}>
            {generating || templateFilling ? "Generating…" : "Generate fill"}
          </Button>
        </div>
        <div>
          <div className="flex items-center gap-2">
            <h3 className="text-sm font-semibold">Filled instances</h3>
            <Badge variant="secondary">{fillsError ? "–" : fills.length}</Badge>
          </div>
          {loading ? (
            <p className="py-3 text-sm text-muted">Loading fills…</p>
          ) : fillsError ? (
            <ReadFailure title="Couldn't load this document's fills" reason={fillsError} retry={loadFills} compact className="mt-2" />
          ) : fills.length === 0 ? (
            <p className="py-3 text-sm text-muted">No fills yet. Pick a meeting above and click Generate fill to create the first one.</p>
          ) : (
            <ul className="divide-y divide-border">
              {fills.map((fill) => (
                <FilledInstanceRow
                  key={fill.id}
                  fill={fill}
                  meetingTitle={fill.meeting_id ? (titles.get(fill.meeting_id) ?? null) : null}
                  onView={() => setViewing(fill)}
                  onDownload={() => void downloadFill(fill, fillDownloadName(template.name, fill))}
                  onDelete={() => void remove(fill)}
                />
              ))}
            </ul>
          )}
        </div>
      </CardContent>
      <FillViewer fill={viewing} templateName={template.name} open={viewing !== null} onOpenChange={(open) => !open && setViewing(null)} />
    </Card>
  );
}
