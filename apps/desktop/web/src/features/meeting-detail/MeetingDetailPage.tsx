import { AlertTriangle, ArrowLeft, FileText, Loader2, Mail, CalendarPlus, Share2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { stringsOf } from "../../lib/strings";
import { Toasts } from "../../stores/toastStore";
import { Badge, BrandMark, Button, Card, CardContent, CardHeader, CardTitle, ReadFailure, Skeleton, Spinner } from "../../ui";
import { useBackNavigation } from "../knowledge";
import { ShareDialog, SharePanel } from "../sharing";
import { draftCounts, isEmailItem, isPending, syncDrafts, type ActionItemDraft } from "./actionDrafts";
import { acceptDraft, autoApplyVoiceMemo, conflictText, voiceMemoToastText, type AcceptPorts, type CreatedLedger } from "./acceptItem";
import { ActionItemRow } from "./ActionItemRow";
import {
  draftEmail,
  embedTranscripts,
  findCreatedFor,
  loadActionItems,
  loadChunks,
  loadSummary,
  markEmailSent,
  markItemAccepted,
  markItemDismissed,
  reportFunctionError,
  summarizeMeeting,
  type ChunkText,
  type SummaryRow,
} from "./detailBackend";
import { blankEmailBody, buildFollowUpText } from "./followUp";
import { lengthMinutes, meetingStart, oneSidedText, peopleCount, wordCount } from "./meetingDerived";
import { MeetingTitleEditor } from "./MeetingTitleEditor";
import { PanelBoundary } from "./PanelBoundary";
import { resolveRecipientEmail } from "./recipients";
import { ResearchPanel } from "./ResearchPanel";
import { ScheduleFollowUpDialog } from "./ScheduleFollowUpDialog";
import type { DetailMeeting, MeetingDetailServices, MeetingDetailSlots } from "./services";

export interface MeetingDetailPageProps {
  meeting: DetailMeeting;
  services: MeetingDetailServices;
  slots: MeetingDetailSlots;
  /** The signed-in user's id (null signed out), to tell the owner from a viewer. */
  userId: string | null;
}

/** One part of the page as read: its data (undefined until read) and the last read's failure. */
interface Part<T> {
  data: T | undefined;
  error: string | null;
}
const unread: Part<never> = { data: undefined, error: null };

type Answer<T> = { data: T } | { error: string };

/** A read's answer as a value; its failure keeps the step and the cause. */
function settle<T>(read: Promise<T>): Promise<Answer<T>> {
  return read.then(
    (data) => ({ data }),
    (error: unknown) => ({ error: errorMessage(error) }),
  );
}

/** The part after an answer: new data, or the failure beside the data read before. */
function nextPart<T>(part: Part<T>, answer: Answer<T>): Part<T> {
  return "data" in answer ? { data: answer.data, error: null } : { data: part.data, error: answer.error };
}

/** The review page of a meeting that is no longer being recorded. */
export function MeetingDetailPage({ meeting: given, services, slots, userId }: MeetingDetailPageProps) {
  const navigate = useNavigate();
  const back = useBackNavigation("/meetings");
  const [meeting, setMeeting] = useState(given);
  // The spinner is for the first load of a meeting only: a reload after a change of its record
  // (a rename, the visibility switch, a generated title) keeps the page and what is typed in it.
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  // Each part shows its own read: one that failed says so (with a retry) while the others
  // show what they read, and a part read before keeps its data through a failed read again.
  const [summaryPart, setSummaryPart] = useState<Part<SummaryRow | null>>(unread);
  const [itemsFailure, setItemsFailure] = useState<string | null>(null);
  const [drafts, setDrafts] = useState<ActionItemDraft[]>([]);
  const [chunksPart, setChunksPart] = useState<Part<ChunkText[]>>(unread);
  const [generating, setGenerating] = useState(false);
  const [draftingId, setDraftingId] = useState<string | null>(null);
  const [shareOpen, setShareOpen] = useState(false);
  const [scheduleOpen, setScheduleOpen] = useState(false);
  const [askOpen, setAskOpen] = useState(false);
  const summaryAttemptFor = useRef<string | null>(null);
  const autoApplyFor = useRef<string | null>(null);
  const ledger = useRef<CreatedLedger>(new Map());
  const run = useRef(0);
  /** Bumped whenever a generation sets the summary: a read begun before it saw an older one. */
  const summaryVersion = useRef(0);
  /** The meeting on screen: a generation for it finishes even when a reload of it started meanwhile. */
  const shownId = useRef<string | null>(given.id);

  const ports: AcceptPorts = {
    addTask: services.addTask,
    addEvent: services.addEvent,
    eventsOverlapping: services.eventsOverlapping,
    findCreated: findCreatedFor,
    markAccepted: markItemAccepted,
  };

  /** Reads the summary; an answer older than a generated summary is dropped. */
  const readSummary = useCallback(async (id: string) => {
    const seen = summaryVersion.current;
    const answer = await settle(loadSummary(id));
    if (shownId.current === id && summaryVersion.current === seen) setSummaryPart((part) => nextPart(part, answer));
  }, []);

  const readItems = useCallback(async (id: string) => {
    const answer = await settle(loadActionItems(id));
    if (shownId.current !== id) return;
    if ("data" in answer) setDrafts((previous) => syncDrafts(previous.filter((d) => d.item.meeting_id === id), answer.data));
    setItemsFailure("error" in answer ? answer.error : null);
  }, []);

  const readChunks = useCallback(async (id: string) => {
    const answer = await settle(loadChunks(id));
    if (shownId.current === id) setChunksPart((part) => nextPart(part, answer));
  }, []);

  // Loads again when the route's meeting or its record in the store changes.
  useEffect(() => {
    const mine = ++run.current;
    const id = given.id;
    setMeeting(given);
    if (shownId.current !== id) {
      setGenerating(false);
      setSummaryPart(unread);
      setChunksPart(unread);
      setItemsFailure(null);
    }
    shownId.current = id;
    void Promise.all([readSummary(id), readItems(id), readChunks(id)]).then(() => mine === run.current && shownId.current === id && setLoadedFor(id));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [given]);

  // A page that went away takes no answer of its reads or its generation.
  useEffect(
    () => () => {
      shownId.current = null;
    },
    [],
  );

  // Asks for the summary once both reads say there is none yet and there is a transcript to make it from.
  useEffect(() => {
    const id = given.id;
    const summaryRow = summaryPart.data;
    const chunkRows = chunksPart.data;
    if (loadedFor !== id || summaryRow === undefined || summaryPart.error || chunkRows === undefined || chunksPart.error) return;
    const canGenerate = given.status === "completed" || given.status === "processing";
    if (summaryRow?.generated_at || chunkRows.length === 0 || !canGenerate || summaryAttemptFor.current === id) return;
    summaryAttemptFor.current = id;
    setGenerating(true);
    void (async () => {
      try {
        const generated = await summarizeMeeting(id);
        if (shownId.current !== id) return;
        summaryVersion.current += 1;
        setSummaryPart({ data: generated.summary, error: null });
        if (generated.meetingTitle) {
          const renamed = { ...given, title: generated.meetingTitle };
          setMeeting(renamed);
          services.upsertMeeting(renamed);
        }
        // The summary stands even when the items cannot be read again just now.
        await readItems(id);
        embedTranscripts(id);
      } catch (error) {
        await reportFunctionError("Couldn't generate summary", error);
        summaryAttemptFor.current = null;
      } finally {
        if (shownId.current === id) setGenerating(false);
      }
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loadedFor, summaryPart, chunksPart]);

  // Voice memos: their action items become tasks without asking, once per meeting.
  useEffect(() => {
    if (meeting.kind !== "solo" || generating || drafts.length === 0 || autoApplyFor.current === meeting.id) return;
    autoApplyFor.current = meeting.id;
    void autoApplyVoiceMemo(ports, ledger.current, drafts, { id: meeting.id, title: meeting.title ?? "Voice memo" }).then((outcome) => {
      if (!outcome) return;
      setDrafts((list) =>
        list.map((d) => {
          const applied = outcome.applied.get(d.item.id);
          return applied ? { ...d, applied: true, destinations: { task: true, calendar: applied.calendar } } : d;
        }),
      );
      if (outcome.tasks + outcome.reminders > 0) Toasts.success("Voice memo captured", voiceMemoToastText(outcome.tasks, outcome.reminders));
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [meeting.id, meeting.kind, generating, drafts.length]);

  const setDraft = (id: string, change: (d: ActionItemDraft) => ActionItemDraft) =>
    setDrafts((list) => list.map((d) => (d.item.id === id ? change(d) : d)));

  async function accept(draft: ActionItemDraft) {
    if (!isPending(draft) || isEmailItem(draft.item)) return;
    const id = draft.item.id;
    setDraft(id, (d) => ({ ...d, applied: true }));
    try {
      const result = await acceptDraft(ports, ledger.current, draft, { id: meeting.id, title: meeting.title ?? "Meeting" });
      if (result.conflicts.length > 0) Toasts.warning("Calendar conflict", conflictText(result.conflicts));
      if (!result.ok) {
        setDraft(id, (d) => ({ ...d, applied: false }));
        Toasts.error("Couldn't save action item", result.saveError || "Try again in a moment.");
      }
    } catch (error) {
      console.warn("accepting the action item failed", error);
      setDraft(id, (d) => ({ ...d, applied: false }));
    }
  }

  /** Shows the new title at once; a rename the backend refused puts the old one back. */
  async function rename(next: string) {
    const previous = meeting.title;
    setMeeting((current) => ({ ...current, title: next }));
    try {
      await services.renameMeeting(meeting.id, next);
    } catch (error) {
      setMeeting((current) => (current.title === next ? { ...current, title: previous } : current));
      Toasts.error("Couldn't rename meeting", errorMessage(error));
    }
  }

  async function dismiss(draft: ActionItemDraft) {
    const id = draft.item.id;
    setDraft(id, (d) => ({ ...d, dismissed: true }));
    const { error } = await markItemDismissed(id);
    if (error) {
      setDraft(id, (d) => ({ ...d, dismissed: false }));
      Toasts.error("Couldn't dismiss action item", error || "Try again in a moment.");
    }
  }

  async function send(draft: ActionItemDraft) {
    const { item } = draft;
    const to = item.recipient_email || resolveRecipientEmail(meeting.participants, item.recipient_name) || "";
    setDraftingId(item.id);
    let subject = `Re: ${meeting.title ?? "Meeting"}`;
    let body = "";
    try {
      const drafted = await draftEmail({ meetingId: meeting.id, actionItemId: item.id, recipientName: item.recipient_name, itemTitle: item.title });
      subject = drafted.subject ?? subject;
      body = drafted.body ?? body;
    } catch (error) {
      await reportFunctionError("Couldn't draft the email — opening a blank one", error);
      body = blankEmailBody(item.recipient_name, item.title);
    }
    setDraftingId(null);
    slots.openEmailComposer({
      to,
      subject,
      body,
      source: meeting.title ?? "Meeting",
      meetingId: meeting.id,
      actionItemId: item.id,
      onSent: async () => {
        setDraft(item.id, (d) => ({ ...d, applied: true }));
        const { error } = await markEmailSent(item.id);
        if (error) {
          setDraft(item.id, (d) => ({ ...d, applied: false }));
          Toasts.error("Couldn't mark the email done", error || "It sent — but may show as pending on reload.");
        }
      },
    });
  }

  if (loadedFor !== given.id) {
    return (
      <div className="flex h-screen items-center justify-center">
        <Spinner />
      </div>
    );
  }

  const summary = summaryPart.data ?? null;
  const chunks = chunksPart.data ?? [];
  /** No transcript only when it was read and is empty; one that could not be read may exist. */
  const noTranscript = chunksPart.data !== undefined && chunksPart.data.length === 0;
  const retrySummary = () => void readSummary(meeting.id);
  const retryItems = () => void readItems(meeting.id);
  const retryChunks = () => void readChunks(meeting.id);
  const decisions = stringsOf(summary?.decisions);
  const openQuestions = stringsOf(summary?.open_questions);
  const followUpText = buildFollowUpText({
    summaryText: summary?.summary_text ?? null,
    decisions,
    drafts: drafts.map((d) => ({ title: d.item.title, proposedOwner: d.item.proposed_owner, dueAt: d.dueAt, dismissed: d.dismissed })),
    openQuestions,
  });
  const counts = draftCounts(drafts);
  const start = meetingStart(meeting);
  const minutes = lengthMinutes(meeting);
  const people = peopleCount(meeting.participants);
  const oneSided = oneSidedText(meeting);
  const words = wordCount(chunks);
  const title = meeting.title || "Untitled meeting";
  const transcriptPath = `/meeting/${meeting.id}/transcript`;
  const summaryReady = !!summary?.generated_at;
  const { Skills, Crm, PeopleAndCompanies, MeetingDocuments, VisibilityToggle, RecordedBy, AskBox, AskDrawer } = slots;
  const isOwner = userId !== null && userId === meeting.owner_id;

  return (
    <div className="flex h-screen flex-col" data-testid="meeting-detail-page" data-status={meeting.status}>
      <header className="flex items-center gap-3 border-b border-border px-4 py-2">
        <Button variant="ghost" size="sm" onClick={back}>
          <ArrowLeft className="h-4 w-4" aria-hidden /> Back
        </Button>
        <BrandMark size={20} />
        <span className="truncate font-medium">{title}</span>
        <Badge variant="secondary">Review</Badge>
        <span className="flex-1" />
        <Button variant="outline" size="sm" disabled={noTranscript} onClick={() => navigate(transcriptPath)}>
          <FileText className="h-4 w-4" aria-hidden /> View transcript
        </Button>
        <Button size="sm" onClick={() => setShareOpen(true)}>
          <Share2 className="h-4 w-4" aria-hidden /> Share
        </Button>
      </header>

      <main className="flex-1 overflow-auto">
        <div className="mx-auto flex max-w-6xl flex-col gap-5 p-6">
          {oneSided && (
            <div className="flex gap-3 rounded-md border border-warning/40 bg-warning/10 p-3 text-sm" role="note">
              <AlertTriangle className="h-4 w-4 shrink-0 text-warning" aria-hidden />
              <div>
                <p className="font-medium">Recorded one-sided — speakers aren't separated</p>
                <p className="text-muted">{oneSided}</p>
              </div>
            </div>
          )}

          <div className="flex flex-col gap-1">
            <div className="flex flex-wrap items-center gap-2 text-xs text-muted">
              {start && (
                <span>
                  {relativeDayLabel(start)} {formatTime(start)}
                </span>
              )}
              {minutes && <span>· {minutes}m</span>}
              <span>
                · {people} {people === 1 ? "person" : "people"}
              </span>
              <PanelBoundary name="visibility" key={`visibility:${meeting.id}`} quiet>
                <VisibilityToggle meeting={meeting} editable={isOwner} />
              </PanelBoundary>
              {!isOwner && (
                <PanelBoundary name="recorded-by" key={`recorded-by:${meeting.id}`} quiet>
                  <RecordedBy meeting={meeting} />
                </PanelBoundary>
              )}
            </div>
            <MeetingTitleEditor
              title={meeting.title}
              onRename={(next) => void rename(next)}
            />
          </div>

          {!noTranscript && (
            <PanelBoundary name="ask-box" key={`ask-box:${meeting.id}`}>
              <AskBox meetingId={meeting.id} onBroaden={() => setAskOpen(true)} />
            </PanelBoundary>
          )}

          {generating && (
            <Card className="flex items-center gap-3 p-4">
              <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
              <div>
                <p className="font-medium">Generating summary + action items…</p>
                <p className="text-sm text-muted">Velmor is reading the transcript. Usually 5–15 seconds.</p>
              </div>
            </Card>
          )}
          {!generating && meeting.status === "failed" && (
            <Card className="p-4">
              <p className="font-medium">This meeting didn't finish saving</p>
              <p className="text-sm text-muted">
                The live transcription connection was lost before the meeting ended, or the app closed mid-recording. Velmor only persists transcripts (no
                audio file fallback), so anything that wasn't already transcribed is gone. Try a fresh recording — if it keeps failing, ping the Velmor team.
              </p>
            </Card>
          )}

          <div className="grid gap-5 lg:grid-cols-3">
            <div className="flex flex-col gap-5 lg:col-span-2">
              <Card data-testid="summary-card">
                <CardHeader className="flex flex-row items-center justify-between">
                  <CardTitle>Summary</CardTitle>
                  {generating && <span className="text-xs text-muted">Generating…</span>}
                </CardHeader>
                <CardContent className="flex flex-col gap-4">
                  {summaryPart.error && <ReadFailure title="Couldn't load the summary" reason={summaryPart.error} retry={retrySummary} compact />}
                  {summary?.summary_text ? (
                    <p className="whitespace-pre-line text-sm">{summary.summary_text}</p>
                  ) : generating ? (
                    <div className="flex flex-col gap-2">
                      <Skeleton className="h-3 w-full" />
                      <Skeleton className="h-3 w-5/6" />
                      <Skeleton className="h-3 w-2/3" />
                    </div>
                  ) : (
                    summaryPart.data !== undefined && <p className="text-sm text-muted">Summary will appear once it's generated for this meeting.</p>
                  )}
                  <div className="grid grid-cols-3 gap-2 text-center">
                    <Figure label="Decisions" value={summaryPart.data === undefined ? null : decisions.length} />
                    <Figure label="Action items" value={itemsFailure && drafts.length === 0 ? null : drafts.length} />
                    <Figure label="Open questions" value={summaryPart.data === undefined ? null : openQuestions.length} />
                  </div>
                </CardContent>
              </Card>

              <Card data-testid="action-items-card">
                <CardHeader className="flex flex-row items-center justify-between">
                  <div>
                    <CardTitle>Action items</CardTitle>
                    <p className="text-xs text-muted">
                      {counts.accepted} accepted · {counts.pending} pending
                    </p>
                  </div>
                  <Button size="sm" variant="outline" disabled={counts.pending === 0} onClick={() => drafts.forEach((d) => void accept(d))}>
                    Accept all
                  </Button>
                </CardHeader>
                <CardContent className="flex flex-col gap-2">
                  {itemsFailure && <ReadFailure title="Couldn't load action items" reason={itemsFailure} retry={retryItems} compact />}
                  {drafts.length === 0 ? (
                    !itemsFailure && <p className="text-sm text-muted">Action items will appear here once the meeting summary is generated.</p>
                  ) : (
                    <ul className="flex flex-col gap-2">
                      {drafts.map((draft) => (
                        <ActionItemRow
                          key={draft.item.id}
                          draft={draft}
                          recipientAddress={resolveRecipientEmail(meeting.participants, draft.item.recipient_name)}
                          drafting={draftingId === draft.item.id}
                          DueDatePicker={slots.DueDatePicker}
                          onChange={(next) => setDraft(draft.item.id, () => next)}
                          onAccept={() => void accept(draft)}
                          onSend={() => void send(draft)}
                          onDismiss={() => void dismiss(draft)}
                        />
                      ))}
                    </ul>
                  )}
                </CardContent>
              </Card>
            </div>

            <aside className="flex flex-col gap-5">
              <PanelBoundary name="skills" key={`skills:${meeting.id}`}>
                <Skills meetingId={meeting.id} summaryReady={summaryReady} />
              </PanelBoundary>
              <PanelBoundary name="crm" key={`crm:${meeting.id}`}>
                <Crm meetingId={meeting.id} ready={summary !== null} />
              </PanelBoundary>
              <PanelBoundary name="people" key={`people:${meeting.id}`}>
                <PeopleAndCompanies meetingId={meeting.id} />
              </PanelBoundary>
              <PanelBoundary name="research" key={`research:${meeting.id}`}>
                <ResearchPanel meetingId={meeting.id} openQuestions={openQuestions} />
              </PanelBoundary>
              <PanelBoundary name="documents" key={`documents:${meeting.id}`}>
                <MeetingDocuments meetingId={meeting.id} summaryReady={summaryReady} />
              </PanelBoundary>
              <PanelBoundary name="share" key={`share:${meeting.id}`}>
                <SharePanel meetingId={meeting.id} onShare={() => setShareOpen(true)} />
              </PanelBoundary>
              <Card data-testid="transcript-card">
                <CardContent className="flex items-center gap-3 p-4">
                  <div className="flex-1">
                    {chunksPart.data === undefined ? (
                      <ReadFailure title="Couldn't load the transcript" reason={chunksPart.error ?? ""} retry={retryChunks} compact />
                    ) : chunks.length === 0 ? (
                      <>
                        <p className="font-medium">Transcript not available</p>
                        <p className="text-xs text-muted">Once transcription completes it'll appear here.</p>
                      </>
                    ) : (
                      <>
                        <p className="font-medium">Full transcript available</p>
                        <p className="text-xs text-muted">
                          {chunks.length} chunks · {words.toLocaleString()} words · searchable
                        </p>
                      </>
                    )}
                    {chunksPart.data !== undefined && chunksPart.error && (
                      <ReadFailure title="Couldn't load the transcript again" reason={chunksPart.error} retry={retryChunks} compact className="mt-2" />
                    )}
                  </div>
                  <Button variant="outline" size="sm" disabled={noTranscript} onClick={() => navigate(transcriptPath)}>
                    View
                  </Button>
                </CardContent>
              </Card>
              <Button
                variant="outline"
                onClick={() =>
                  slots.openEmailComposer({
                    to: "",
                    subject: `Recap: ${title}`,
                    body: followUpText,
                    source: title,
                    meetingId: meeting.id,
                    actionItemId: null,
                    onSent: () => {},
                  })
                }
              >
                <Mail className="h-4 w-4" aria-hidden /> Send follow-up email
              </Button>
              <Button variant="outline" onClick={() => setScheduleOpen(true)}>
                <CalendarPlus className="h-4 w-4" aria-hidden /> Schedule follow-up
              </Button>
            </aside>
          </div>
        </div>
      </main>

      <ScheduleFollowUpDialog
        open={scheduleOpen}
        onOpenChange={setScheduleOpen}
        meetingId={meeting.id}
        defaultTitle={`Follow-up: ${title}`}
        defaultNotes={followUpText}
        services={services}
      />
      <PanelBoundary name="ask-drawer" key={`ask-drawer:${meeting.id}`} quiet>
        <AskDrawer open={askOpen} onOpenChange={setAskOpen} meetingId={meeting.id} meetingTitle={title} initialScope="everything" />
      </PanelBoundary>
      <PanelBoundary name="share-dialog" key={`share-dialog:${meeting.id}`} quiet>
        <ShareDialog open={shareOpen} onOpenChange={setShareOpen} meetingId={meeting.id} meetingTitle={title} />
      </PanelBoundary>
    </div>
  );
}

/** A count; null when its list could not be read (no zero for what is unknown). */
function Figure({ label, value }: { label: string; value: number | null }) {
  return (
    <div className="rounded-md bg-surface-raised p-2">
      <p className="text-lg font-semibold">{value ?? "–"}</p>
      <p className="text-xs text-muted">{label}</p>
    </div>
  );
}
