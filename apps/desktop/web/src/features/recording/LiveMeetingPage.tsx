// The page of a meeting that records or is paused: it starts the capture, shows the live
// transcript, level and status, and pauses, resumes, ends or force-ends the recording.
import { ArrowLeft, Lock } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { setActiveMeetingContext } from "../../lib/crashReporting";
import { isDesktopShell, onNativeEvent } from "../../native";
import { Toasts } from "../../stores/toastStore";
import { Badge, Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Progress, Tooltip } from "../../ui";
import { useMeetingStore, type Meeting } from "../meetings";
import { ElapsedClock } from "./components/ElapsedClock";
import { LiveLevelMeter } from "./components/LiveLevelMeter";
import { LiveTranscriptList } from "./components/LiveTranscriptList";
import { TranscriptStatusBadge } from "./components/TranscriptStatusBadge";
import { isBusy, statusLine, type LivePhase, type LivePhaseEvent } from "./livePhase";
import type { LiveMeetingSlots } from "./liveMeetingSlots";
import {
  discardRecording,
  endRecording,
  forceEndRecording,
  pauseRecording,
  resumeRecording,
  runStartSequence,
  type LiveRecordingContext,
} from "./liveRecording";
import { stampMeetingMetadata, withSystemAudioSilent } from "./metadataStamps";
import { dispatchRecording, operationUnderWay, pageOpened, recordingPhase, useRecordingPhase } from "./recordingController";
import { loadTranscriptRows } from "./recordingBackend";
import { mergeSavedRows, useRecordedTranscript } from "./transcriptRecorder";
import { useMeetingNotes } from "./useMeetingNotes";

const FORCE_END_AFTER_S = 30;

/** Loads the meeting's saved rows into the shown transcript, once per meeting per page. */
function useSavedRows(meetingId: string | undefined) {
  const loaded = useRef(new Set<string>());
  const current = useRef(meetingId);
  current.current = meetingId;
  useEffect(() => {
    if (!meetingId || loaded.current.has(meetingId)) return;
    loaded.current.add(meetingId);
    loadTranscriptRows(meetingId).then(
      (rows) => {
        if (current.current !== meetingId || rows.length === 0) return;
        mergeSavedRows(meetingId, rows);
      },
      (error: unknown) => {
        console.warn("transcript hydration failed", errorMessage(error));
        loaded.current.delete(meetingId);
      },
    );
  }, [meetingId]);
}

/** Seconds spent in a phase that saves: counted once a second. */
function useStuckSeconds(phase: LivePhase["kind"]): number {
  const [seconds, setSeconds] = useState(0);
  const saving = phase === "stopping" || phase === "finalizing";
  const entered = phase === "finalizing" ? "finalizing" : phase;
  useEffect(() => {
    setSeconds(0);
    if (!saving) return;
    const timer = setInterval(() => setSeconds((value) => value + 1), 1000);
    return () => clearInterval(timer);
  }, [saving, entered]);
  return saving ? seconds : 0;
}

export function LiveMeetingPage({ slots }: { slots: LiveMeetingSlots }) {
  const { id } = useParams();
  const navigate = useNavigate();
  const meeting = useMeetingStore((state) => state.meetings.find((row) => row.id === id) ?? null);
  // The recording's phase is held outside the page: it runs on when the page goes, and a
  // page that comes back shows where it is.
  const phase = useRecordingPhase(id);
  const [noCallAudio, setNoCallAudio] = useState(false);
  const [transcriptOpen, setTranscriptOpen] = useState(false);
  const transcript = useRecordedTranscript(id);
  const { notes, setNotes } = useMeetingNotes(id, meeting?.notes, meeting !== null);
  const desktop = isDesktopShell();

  // Crash reports name the meeting on screen while it is shown.
  useEffect(() => {
    setActiveMeetingContext(id ?? null);
    return () => setActiveMeetingContext(null);
  }, [id]);

  // The page's handle for the actions, which outlive a render and may outlive the page.
  const mounted = useRef(true);
  const startedMeeting = useRef<string | null>(null);
  // A failed meeting's row, kept from the store until its error banner was seen.
  const heldRow = useRef<Meeting | null>(null);
  const releaseHeldRow = useCallback(() => {
    const row = heldRow.current;
    heldRow.current = null;
    if (row) useMeetingStore.getState().upsertMeeting(row);
  }, []);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      releaseHeldRow();
    };
  }, [releaseHeldRow]);
  const context = useMemo<LiveRecordingContext | null>(() => {
    if (!id) return null;
    return {
      meetingId: id,
      meeting: () => useMeetingStore.getState().meetings.find((row) => row.id === id) ?? null,
      phase: () => recordingPhase(id),
      dispatch: (event: LivePhaseEvent) => dispatchRecording(id, event),
      navigate: (path: string, options?: { replace?: boolean }) => {
        if (mounted.current) void navigate(path, options);
      },
      holdUntilDismissed: (row: Meeting) => {
        heldRow.current = row;
        if (!mounted.current) releaseHeldRow();
      },
      settle: (row?: Meeting) => {
        heldRow.current = null;
        if (row) useMeetingStore.getState().upsertMeeting(row);
      },
      setStartedMeeting: (started: string | null) => {
        startedMeeting.current = started;
      },
    };
  }, [id, navigate, releaseHeldRow]);

  useEffect(() => {
    if (id) pageOpened(id);
  }, [id]);

  // Automatic start: a recording meeting's capture is (re)started whenever the page shows
  // it, unless its start, pause or End runs already (begun by this page before it went).
  const meetingStatus = meeting?.status;
  useEffect(() => {
    if (!id || !context || startedMeeting.current === id || operationUnderWay(id)) return;
    let cancelled = false;
    void (async () => {
      const row: Meeting | null =
        useMeetingStore.getState().meetings.find((m) => m.id === id) ?? (await useMeetingStore.getState().getMeeting(id));
      if (cancelled || !row || !isDesktopShell() || startedMeeting.current === id || operationUnderWay(id)) return;
      if (row.status === "paused") context.dispatch({ type: "meetingIsPaused" });
      else if (row.status === "recording") {
        startedMeeting.current = id;
        await runStartSequence(context, row);
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [id, context, meetingStatus]);

  useSavedRows(id);

  useEffect(() => {
    if (!id) return;
    return onNativeEvent("system_audio_silent", () => {
      setNoCallAudio(true);
      Toasts.warning(
        "Not hearing the other side",
        "System audio is on but no call audio is coming through — only your mic is being captured. Check your output device, or that the other participants aren't muted.",
      );
      void stampMeetingMetadata(id, withSystemAudioSilent, "system_audio_silent stamp failed");
    });
  }, [id]);
  useEffect(() => setNoCallAudio(false), [phase.kind === "recording" && phase.startedAt]);

  const stuckSeconds = useStuckSeconds(phase.kind);

  const onAccountChange = useCallback(
    async (accountId: string | null) => {
      if (!id) return;
      const { error } = await BackendClient.from("meetings").update({ account_id: accountId }).eq("id", id);
      if (error) {
        Toasts.error("Couldn't tag account", errorMessage(error));
        return;
      }
      const current = useMeetingStore.getState().meetings.find((row) => row.id === id);
      if (current) useMeetingStore.getState().upsertMeeting({ ...current, account_id: accountId });
    },
    [id],
  );

  if (!meeting || !context) {
    return <div className="flex h-screen items-center justify-center text-sm text-muted">Loading meeting…</div>;
  }

  const recording = phase.kind === "recording";
  const line = statusLine(phase);
  const finalCount = transcript.finals.length;

  return (
    <div className="flex h-screen flex-col bg-background text-foreground" data-testid="live-meeting" data-phase={phase.kind}>
      {slots.tour}
      <header className="flex items-center gap-3 border-b border-border px-6 py-3">
        <Button variant="ghost" size="sm" onClick={() => void navigate("/")}>
          <ArrowLeft className="h-4 w-4" aria-hidden /> Dashboard
        </Button>
        <h1 className="min-w-0 flex-1 truncate text-base font-semibold">{meeting.title}</h1>
        {meeting.kind === "solo" && (
          <Tooltip content="Solo voice memo — tasks and reminders are auto-added on stop.">
            <Badge variant="accent">Solo</Badge>
          </Tooltip>
        )}
        <div className="flex items-center gap-2" data-tour="meeting-capture-status">
          {recording && <CaptureBadge systemAudio={phase.systemAudio} noCallAudio={noCallAudio} />}
          {recording && <TranscriptStatusBadge status={transcript.status} />}
          {phase.kind === "paused" && (
            <Tooltip content="Capture is paused. Resume to keep recording, or end to summarize what you have.">
              <Badge variant="warning">Paused</Badge>
            </Tooltip>
          )}
          <Badge variant="outline" className="gap-1">
            <Lock className="h-3 w-3" aria-hidden /> Encrypted
          </Badge>
          <span className="flex items-center gap-2 rounded-full bg-surface-raised px-3 py-1 font-mono text-sm" data-testid="elapsed">
            <span className={`h-2 w-2 rounded-full bg-danger ${recording ? "animate-pulse" : "opacity-50"}`} aria-hidden />
            <ElapsedClock phase={phase} durationSeconds={meeting.duration_seconds} />
          </span>
        </div>
      </header>

      {!desktop && (
        <div className="border-b border-border bg-warning/10 px-6 py-2 text-sm" role="status">
          Audio capture only runs inside the desktop app. Run <code>make run</code> to start the desktop app instead of the
          browser preview.
        </div>
      )}
      {phase.kind === "error" && (
        <div className="flex items-center gap-3 border-b border-border bg-danger/10 px-6 py-2 text-sm" role="alert">
          <span className="flex-1" data-testid="live-error">
            {phase.message}
          </span>
          <Button
            size="sm"
            variant="outline"
            onClick={() => {
              context.dispatch({ type: "dismiss" });
              releaseHeldRow();
            }}
          >
            Dismiss
          </Button>
        </div>
      )}

      <main className="grid min-h-0 flex-1 grid-cols-[1fr_380px] gap-6 overflow-hidden px-6 py-4">
        <section className="flex min-h-0 flex-col gap-3 overflow-y-auto">
          <div className="flex items-start justify-between gap-4">
            <div>
              <h2 className="text-sm font-semibold" data-testid="status-heading">
                {line.heading}
              </h2>
              <p className="text-xs text-muted">{line.subtitle}</p>
            </div>
            <div className="flex items-center gap-3">
              {slots.accountTagPicker({ accountId: meeting.account_id ?? null, onChange: (value) => void onAccountChange(value) })}
              {recording && <LiveLevelMeter />}
            </div>
          </div>
          <textarea
            data-tour="meeting-notes"
            className="min-h-48 flex-1 resize-none rounded-md border border-border bg-surface p-3 text-sm focus:outline-none focus:ring-2 focus:ring-accent/60"
            placeholder="Jot anything you want to remember from this conversation. The AI summary at the end will weave this in alongside what was actually said."
            value={notes}
            onChange={(event) => setNotes(event.target.value)}
          />
          <div data-tour="meeting-docs">
            {slots.documentsPanel({ meetingId: meeting.id, conversationTail: transcript.partial })}
          </div>
          {phase.kind === "finalizing" && (
            <Progress value={phase.progress.phase === "done" ? 100 : 60} aria-label="Finalizing" />
          )}
        </section>

        <aside className="flex min-h-0 flex-col gap-2 overflow-y-auto" data-tour="meeting-assistant">
          <h2 className="text-sm font-semibold">Live assistant</h2>
          <p className="text-xs text-muted">Grounded in the live transcript</p>
          <div className="flex-1" data-tour="meeting-ask">
            {slots.assistant({ meeting, recording, finalCount })}
          </div>
          <p className="text-xs text-muted">
            {recording ? "Sees everything captured so far in this meeting." : "Sees the full transcript of this meeting."}
          </p>
        </aside>
      </main>

      <footer className="flex items-center gap-2 border-t border-border px-6 py-3">
        <Button variant="outline" size="sm" onClick={() => setTranscriptOpen(true)}>
          View transcript{finalCount > 0 ? ` (${finalCount})` : ""}
        </Button>
        <div className="flex-1" />
        <Controls phase={phase} context={context} stuckSeconds={stuckSeconds} />
      </footer>

      <Dialog open={transcriptOpen} onOpenChange={setTranscriptOpen}>
        <DialogContent side="right" className="overflow-y-auto">
          <DialogHeader>
            <DialogTitle>Live transcript</DialogTitle>
            <DialogDescription>
              Captured in the background while you take notes. The full transcript is saved with the meeting on stop.
            </DialogDescription>
          </DialogHeader>
          <LiveTranscriptList finals={transcript.finals} partial={transcript.partial} phase={phase.kind} />
        </DialogContent>
      </Dialog>
    </div>
  );
}

function CaptureBadge({ systemAudio, noCallAudio }: { systemAudio: boolean; noCallAudio: boolean }) {
  if (noCallAudio) {
    return (
      <Tooltip content="System audio is on but no call audio is coming through — only your mic is being captured, so the other side won't be separated. Check your output device or that participants aren't muted, then re-record.">
        <Badge variant="warning">No call audio</Badge>
      </Tooltip>
    );
  }
  return systemAudio ? (
    <Tooltip content="Capturing both your mic and system audio (the other side of calls).">
      <Badge variant="secondary">Mic + system</Badge>
    </Tooltip>
  ) : (
    <Tooltip content="Capturing mic only. System audio (call participants) couldn't be opened.">
      <Badge variant="secondary">Mic only</Badge>
    </Tooltip>
  );
}

function Controls({ phase, context, stuckSeconds }: { phase: LivePhase; context: LiveRecordingContext; stuckSeconds: number }) {
  const end = (
    <Button
      variant="destructive"
      size="sm"
      data-tour="meeting-end"
      disabled={isBusy(phase)}
      onClick={() => void endRecording(context)}
    >
      {phase.kind === "stopping" ? "Saving…" : phase.kind === "finalizing" ? "Finalizing…" : "End & summarize"}
    </Button>
  );
  const forceEnd = stuckSeconds >= FORCE_END_AFTER_S && (
    <Button variant="outline" size="sm" onClick={() => void forceEndRecording(context, stuckSeconds)}>
      Force end
    </Button>
  );
  if (phase.kind === "paused") {
    return (
      <>
        <Button size="sm" onClick={() => void resumeRecording(context)}>
          Resume
        </Button>
        {end}
        <Button variant="ghost" size="sm" onClick={() => void discardRecording(context)}>
          Discard
        </Button>
      </>
    );
  }
  return (
    <>
      {(phase.kind === "recording" || phase.kind === "pausing") && (
        <Button variant="secondary" size="sm" disabled={phase.kind === "pausing"} onClick={() => void pauseRecording(context)}>
          {phase.kind === "pausing" ? "Pausing…" : "Pause"}
        </Button>
      )}
      {end}
      {forceEnd}
    </>
  );
}
