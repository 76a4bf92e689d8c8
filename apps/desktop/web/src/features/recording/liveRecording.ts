// The live page's actions on a recording: the start sequence, pause, resume, discard, end
// and force end. Each runs against a `LiveRecordingContext`: the recording's phase (held
// by the recording controller, it outlives the page), its meeting and the page's router,
// which changes nothing once the page is gone.
import { errorMessage } from "../../backend/errors";
import { reportError } from "../../lib/crashReporting";
import { formatClock } from "../../lib/format";
import { readStored } from "../../lib/storage";
import { TimeoutError, withTimeout } from "../../lib/withTimeout";
import { isDesktopShell, NativeBridge, osPlatform } from "../../native";
import { Toasts } from "../../stores/toastStore";
import { useMeetingStore, type Meeting } from "../meetings";
import { extractKeyTerms } from "./keyTerms";
import { stampMeetingMetadata, withRecordingSession } from "./metadataStamps";
import { readWithRetries, STORED_ROWS_ATTEMPTS } from "./readRetries";
import type { LivePhase, LivePhaseEvent } from "./livePhase";
import {
  fetchSpeechKey,
  finalizeRecording,
  logDiscardAudit,
  meetingHasTranscriptRows,
  readPrivacyMode,
  signedInUserId,
  updateMeetingRow,
} from "./recordingBackend";
import {
  capturedNotStored,
  capturedStored,
  claimForSignedInUser,
  durationBeforeEnd,
  holdWhile,
  markFailedKeepingSeconds,
  NO_RECORDING_IN_PROGRESS,
  oneEndPerMeeting,
  refuseStartWhileSigningOut,
  stopKeepingSeconds,
  takeNewMeeting,
  type StartClaim,
} from "./recordingController";
import {
  beginSaving,
  beginSavingAfterStoredRows,
  endSaving,
  endSavingAfterDrain,
  handOverDone,
  isSaving,
  nextChunkIndex,
  recordedTranscript,
  settleInserts,
  storedRowCount,
} from "./transcriptRecorder";

export const AEC_ENABLED_KEY = "velmor.aec_enabled";
export { NO_RECORDING_IN_PROGRESS, STOP_LIMIT_MS } from "./recordingController";
export const FINALIZE_LIMIT_MS = 30_000;
export { STORED_ROWS_ATTEMPTS } from "./readRetries";
/** How long pause and end let the last results of the stopped stream arrive. */
export const DRAIN_WAIT_MS = 1_500;

export interface LiveRecordingContext {
  meetingId: string;
  /** The meeting as `MeetingStore` holds it now. */
  meeting: () => Meeting | null;
  /** The recording's phase as the recording controller holds it. */
  phase: () => LivePhase;
  /** Changes the recording's phase; the page shows it while it is there. */
  dispatch: (event: LivePhaseEvent) => void;
  /** Leaves the page; nothing once the page is gone. */
  navigate: (path: string, options?: { replace?: boolean }) => void;
  /**
   * Holds a meeting row whose new status would make the dispatcher swap this page away
   * (a failed meeting): the page puts it into the store once its error banner is
   * dismissed or the page goes, so that the banner is seen first.
   */
  holdUntilDismissed: (row: Meeting) => void;
  /**
   * The End's outcome wins: forgets a failed row held from an earlier attempt and puts the
   * row read back, when there is one, into the store.
   */
  settle: (row?: Meeting) => void;
  /** The page's memory of the meeting whose start it triggered. */
  setStartedMeeting: (id: string | null) => void;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function durationOf(meeting: Meeting | null): number {
  return meeting?.duration_seconds ?? 0;
}

/**
 * Runs the start sequence for a meeting; answers whether the recording runs. The start is
 * bound to the user signed in when it was asked for: once another user (or nobody) is
 * signed in it goes no further, and a capture it began meanwhile is stopped unsaved.
 */
export function runStartSequence(context: LiveRecordingContext, meeting: Meeting): Promise<boolean> {
  if (!isDesktopShell() || refuseStartWhileSigningOut()) return Promise.resolve(false);
  const claim = claimForSignedInUser();
  return holdWhile(meeting.id, startFor(context, meeting, claim).finally(claim.release), claim.userId);
}

/**
 * The privacy choice a start sends: the stored one, read with the stored rows' tries.
 * Null when it could not be read: the start is then private, never weaker than what the
 * user may have chosen.
 */
async function storedPrivacyChoice(userId: string, stillWanted: () => boolean): Promise<boolean | null> {
  try {
    return await readWithRetries(() => readPrivacyMode(userId), STORED_ROWS_ATTEMPTS, stillWanted);
  } catch (error) {
    console.warn("the privacy setting could not be read", errorMessage(error));
    return null;
  }
}

async function startFor(context: LiveRecordingContext, meeting: Meeting, claim: StartClaim): Promise<boolean> {
  context.dispatch({ type: "start" });
  // End (or leaving for good) while the sequence waits takes the page out of "starting",
  // and a change of user takes the start from its user: the capture must not run.
  const abandoned = () => context.phase().kind !== "starting" || !claim.holds();
  const failStart = (message: string) => {
    context.dispatch({ type: "startFailed", message });
    context.setStartedMeeting(null);
    return false;
  };
  const baselineMs = durationOf(meeting) * 1000;

  try {
    if ((await osPlatform()) === "macos") {
      const permission = await NativeBridge.probeMic();
      if (permission === "denied" || permission === "restricted") {
        Toasts.error(
          "Microphone access is off",
          "Velmor can't record without it. Opening System Settings → Privacy & Security → Microphone — enable Velmor, then start the recording again.",
        );
        await NativeBridge.openMicPrivacySettings();
        return failStart("Microphone permission denied");
      }
    }
  } catch {
    // the permission check is a courtesy; the start itself reports a missing device
  }
  if (abandoned()) return false;

  const userId = await signedInUserId();
  // The session must still be the one the start was asked in.
  if (abandoned() || (claim.userId !== null && userId !== claim.userId)) return false;
  let key: string;
  try {
    key = await fetchSpeechKey();
  } catch (error) {
    if (abandoned()) return false;
    const message = errorMessage(error);
    Toasts.error("Couldn't start recording", `Live transcription unavailable: ${message}`);
    return failStart(message);
  }
  if (abandoned()) return false;
  const keywords = userId ? await extractKeyTerms(userId, meeting.id) : [];
  if (abandoned()) return false;
  const storedPrivacy = userId ? await storedPrivacyChoice(userId, () => !abandoned()) : false;
  const privacyMode = storedPrivacy ?? true;
  const aecEnabled = readStored(AEC_ENABLED_KEY) !== "false";
  if (abandoned()) return false;

  // Listening starts before the capture, so that no early final goes unsaved; after the
  // rows stored already, so that a final the shell hands over again is stored once and
  // new ones follow the stored chunks. Without those rows the capture does not start.
  const alreadySaving = isSaving(meeting.id);
  try {
    // A meeting this window has just created has no stored rows to read.
    if (takeNewMeeting(meeting.id)) beginSaving(meeting.id, 0);
    else await beginSavingAfterStoredRows(meeting.id, { attempts: STORED_ROWS_ATTEMPTS });
  } catch (error) {
    if (abandoned()) return false;
    const message = `Couldn't read the saved transcript: ${errorMessage(error)}`;
    Toasts.error("Couldn't start recording", message);
    return failStart(message);
  }
  if (abandoned()) {
    if (!alreadySaving) void endSaving(meeting.id);
    return false;
  }
  // The new native session's finals take the chunks from here on.
  const firstChunk = nextChunkIndex(meeting.id);
  try {
    const started = await NativeBridge.startRecording(meeting.id, key, keywords, privacyMode, aecEnabled, userId).finally(() =>
      handOverDone(meeting.id),
    );
    if (abandoned()) {
      await stopAbandonedCapture(meeting.id);
      if (!alreadySaving) void endSaving(meeting.id);
      return false;
    }
    // The transcript view places this session's times (from 0 again) after the earlier ones'.
    // A recording's first session (no chunk, no time before it) needs no record.
    if (firstChunk !== null && (firstChunk > 0 || baselineMs > 0)) {
      void stampMeetingMetadata(
        meeting.id,
        (metadata) => withRecordingSession(metadata, { first_chunk_index: firstChunk, offset_ms: baselineMs }),
        "recording session stamp failed",
      );
    }
    context.dispatch({
      type: "started",
      startedAt: started.started_at_unix_ms || Date.now(),
      systemAudio: started.system_audio,
      channels: started.channels,
      baselineMs,
    });
    if (!started.system_audio) {
      Toasts.warning("System audio unavailable", "Capturing your mic only. Other participants in calls won't be transcribed.");
    }
    if (storedPrivacy === null) {
      Toasts.warning("Recording started private", "Your privacy setting couldn't be read, so this recording was started private.");
    }
    return true;
  } catch (error) {
    if (!alreadySaving) void endSaving(meeting.id);
    if (abandoned()) return false;
    const message = errorMessage(error);
    Toasts.error("Couldn't start recording", message);
    return failStart(message);
  }
}

/** Stops a capture that a start ended meanwhile has begun after all. */
async function stopAbandonedCapture(meetingId: string): Promise<void> {
  try {
    if ((await NativeBridge.currentSessionMeetingId()) === meetingId) await NativeBridge.stopRecording();
  } catch (error) {
    console.warn("stopping an abandoned capture failed", errorMessage(error));
  }
}

/** Pause, held by the recording controller until its row is written. */
export function pauseRecording(context: LiveRecordingContext): Promise<void> {
  return holdWhile(context.meetingId, pauseOnce(context));
}

async function pauseOnce(context: LiveRecordingContext): Promise<void> {
  const meeting = context.meeting();
  if (context.phase().kind !== "recording" || !meeting) return;
  const remembered = durationBeforeEnd(meeting.id, durationOf(meeting));
  context.dispatch({ type: "pause" });

  try {
    await stopKeepingSeconds(meeting.id, "pauseRecording http");
  } catch (error) {
    const message = errorMessage(error);
    if (!message.includes(NO_RECORDING_IN_PROGRESS)) {
      Toasts.error("Couldn't pause", message);
      context.dispatch({ type: "fail", message });
      return;
    }
  }
  await sleep(DRAIN_WAIT_MS);

  let row: Meeting;
  try {
    row = await updateMeetingRow(meeting.id, {
      status: "paused",
      duration_seconds: remembered + Math.round(capturedNotStored(meeting.id)),
    });
  } catch (error) {
    const message = errorMessage(error, "Couldn't save the paused recording.");
    Toasts.error("Couldn't pause", message);
    context.dispatch({ type: "fail", message });
    return;
  }
  capturedStored(meeting.id);
  useMeetingStore.getState().upsertMeeting(row);
  context.setStartedMeeting(null);
  Toasts.success("Recording paused", "Resume anytime to pick up where you left off.");
  context.dispatch({ type: "pauseSaved" });
}

export async function resumeRecording(context: LiveRecordingContext): Promise<void> {
  if (context.phase().kind !== "paused" || refuseStartWhileSigningOut()) return;
  const store = useMeetingStore.getState();
  let row: Meeting;
  try {
    row = await updateMeetingRow(context.meetingId, { status: "recording", recording_started_at: new Date().toISOString() });
  } catch (error) {
    Toasts.error("Couldn't resume", errorMessage(error, "Please try again."));
    return;
  }
  // Remembered first: the page's automatic start must not start this meeting a second time.
  context.setStartedMeeting(row.id);
  store.upsertMeeting(row);
  if (await runStartSequence(context, row)) return;
  // A start that End abandoned is the end sequence's now: no going back to "paused".
  const after = context.phase().kind;
  if (after !== "starting" && after !== "error") return;
  try {
    store.upsertMeeting(await updateMeetingRow(row.id, { status: "paused" }));
  } catch (error) {
    console.warn("resume rollback failed", errorMessage(error));
  }
  context.setStartedMeeting(null);
  context.dispatch({ type: "resumeFailed" });
}

export async function discardRecording(context: LiveRecordingContext): Promise<void> {
  if (context.phase().kind !== "paused") return;
  // The page is left before the status changes: the dispatcher would otherwise swap in
  // the finished-meeting page first, and the user would stay on the discarded meeting.
  context.navigate("/");
  await useMeetingStore.getState().updateMeetingStatus(context.meetingId, "discarded");
  capturedStored(context.meetingId);
  void endSaving(context.meetingId);
  Toasts.info("Recording discarded", "The paused meeting was removed.");
}

/**
 * Marks the meeting "failed" in the backend with every second captured; the store learns
 * of it through the page once the error banner has been seen (the dispatcher shows a
 * failed meeting's review page).
 */
async function markFailedBehindBanner(context: LiveRecordingContext, before: number): Promise<void> {
  try {
    context.holdUntilDismissed(await markFailedKeepingSeconds(context.meetingId, before));
  } catch (error) {
    console.warn("marking the meeting failed did not save", errorMessage(error));
  }
}

function endStep(meetingId: string, step: string, fields: Record<string, unknown> = {}): void {
  reportError(
    "renderer.manual",
    new Error(`end_recording.${step}`),
    { flow: "end_recording", step, ...fields },
    { meeting_id: meetingId, level: "info" },
  );
}

/** Whether the meeting has something worth keeping: words shown here or saved by an earlier run, or captured time. */
async function hasSomethingToKeep(meetingId: string): Promise<boolean> {
  if (recordedTranscript(meetingId).finals.length > 0 || capturedNotStored(meetingId) > 0) return true;
  return meetingHasTranscriptRows(meetingId);
}

/**
 * End: one operation per meeting. A second End while one runs continues it; one after a
 * failure goes on from where the first stopped, with the seconds its stop returned.
 */
export function endRecording(context: LiveRecordingContext): Promise<void> {
  const startPhase = context.phase();
  if (startPhase.kind === "stopping" || startPhase.kind === "finalizing" || startPhase.kind === "pausing") return Promise.resolve();
  return oneEndPerMeeting(context.meetingId, () => endOnce(context, startPhase));
}

async function endOnce(context: LiveRecordingContext, startPhase: LivePhase): Promise<void> {
  const meetingId = context.meetingId;
  const fromPaused = startPhase.kind === "paused";
  context.dispatch({ type: "end" });
  endStep(meetingId, "started", { from_paused: fromPaused });
  const remembered = durationBeforeEnd(meetingId, durationOf(context.meeting()));
  let captureRan = !fromPaused;

  if (!fromPaused) {
    endStep(meetingId, "stop_invoke_started");
    try {
      const captured = await stopKeepingSeconds(meetingId, "stopRecording http");
      endStep(meetingId, "stop_invoke_returned", { duration_seconds: captured, transport: "http" });
    } catch (error) {
      const message = errorMessage(error);
      endStep(meetingId, "stop_invoke_failed", {
        err: message.slice(0, 200),
        is_timeout: error instanceof TimeoutError,
        transport: "http",
      });
      const meeting = context.meeting();
      if (message.includes(NO_RECORDING_IN_PROGRESS) && meeting) {
        captureRan = false;
        // A meeting with saved words is completed, never thrown away.
        if (!(await hasSomethingToKeep(meetingId))) {
          Toasts.info("Nothing to finalize", "No active capture was running.");
          context.navigate("/");
          context.settle();
          await useMeetingStore.getState().updateMeetingStatus(meetingId, "discarded");
          const userId = await signedInUserId();
          if (userId) logDiscardAudit(userId, meetingId);
          void endSaving(meetingId);
          return;
        }
      } else {
        if (meeting) await markFailedBehindBanner(context, remembered);
        Toasts.error("Couldn't stop recording", message);
        context.dispatch({ type: "fail", message });
        return;
      }
    }
  }

  if (!context.meeting()) {
    endStep(meetingId, "meeting_missing_after_stop");
    context.dispatch({ type: "fail", message: "Lost meeting context after stop." });
    return;
  }

  // The seconds of every stop not stored yet, this End's and an earlier attempt's.
  const totalSeconds = remembered + capturedNotStored(meetingId);
  context.dispatch({ type: "finalizeProgress", progress: { phase: "marking" } });
  if (captureRan) await sleep(DRAIN_WAIT_MS);
  const dropped = recordedTranscript(meetingId).dropped;
  if (dropped) {
    Toasts.warning(
      "Transcript may be incomplete",
      "The live transcription connection dropped during the meeting. Some words weren't captured.",
    );
  }
  let count = storedRowCount(meetingId);
  try {
    // Waiting for the inserts still under way counts inside the finalize limit: a stuck
    // insert must not hold the page in "finalizing" for good.
    const result = await withTimeout(
      (async () => {
        // Count only rows the backend took.
        await settleInserts(meetingId);
        count = storedRowCount(meetingId);
        endStep(meetingId, "finalize_started", { live_chunks: count, ws_errored: dropped });
        return finalizeRecording({
          meetingId,
          liveChunksInserted: count,
          durationSeconds: totalSeconds,
          onProgress: (progress) => {
            endStep(meetingId, `finalize_${progress.phase}`);
            context.dispatch({ type: "finalizeProgress", progress });
          },
        });
      })(),
      FINALIZE_LIMIT_MS,
      "finalizeRecording",
    );
    endStep(meetingId, "finalize_completed");
    capturedStored(meetingId);
    context.settle(result.meeting);
    Toasts.success("Meeting saved", `${formatClock(totalSeconds * 1000)} captured · ${count} transcript chunks`);
    // The review page takes the live page's place in the history: "Back" there leaves
    // the meeting instead of landing on the same address again.
    context.navigate(`/meeting/${meetingId}`, { replace: true });
  } catch (error) {
    const message = errorMessage(error);
    await markFailedBehindBanner(context, remembered);
    endStep(meetingId, "finalize_failed", { err: message.slice(0, 200), is_timeout: error instanceof TimeoutError });
    Toasts.error("Couldn't finalize meeting", message);
    context.dispatch({ type: "fail", message });
  } finally {
    endSavingAfterDrain(meetingId);
  }
}

export async function forceEndRecording(context: LiveRecordingContext, stuckSeconds: number): Promise<void> {
  reportError(
    "renderer.manual",
    new Error("end_recording.force_ended"),
    { flow: "end_recording", step: "force_ended", stuck_seconds: stuckSeconds, phase: context.phase().kind },
    { meeting_id: context.meetingId },
  );
  context.navigate("/");
  await useMeetingStore.getState().updateMeetingStatus(context.meetingId, "failed");
  Toasts.warning("Save force-ended", "We bailed out of a stuck save. Whatever transcripts already arrived are kept on the meeting.");
}
