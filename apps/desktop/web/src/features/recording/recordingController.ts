// The one holder of a recording, outside any page: from the start request to the End's
// last write a meeting's recording belongs to the user who asked for it. A start is bound
// to the signed-in user and lost once that user is no longer the one signed in; the
// controller knows every meeting it holds (starting, recording, pausing, ending), so that
// the sign-out sequence waits for them and the stale-recordings reaper spares them.
import { create } from "zustand";
import { errorMessage } from "../../backend/errors";
import { withTimeout } from "../../lib/withTimeout";
import { ControlServerClient, NativeBridge, type StopRecordingResult } from "../../native";
import { useAuthStore, userSigningOut } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { spareFromReaping, useMeetingStore, type Meeting } from "../meetings";
import { readWithRetries, STORED_ROWS_ATTEMPTS } from "./readRetries";
import { readStoredDuration, updateMeetingRow } from "./recordingBackend";
import { INITIAL_PHASE, isBusy, livePhaseReducer, type LivePhase, type LivePhaseEvent } from "./livePhase";

/** A start's hold on the user who asked for it. */
export interface StartClaim {
  /** The user signed in when the start was asked for (null: nobody). */
  userId: string | null;
  /** Whether that user is still the one signed in, without a change in between. */
  holds: () => boolean;
  /** Ends the watch of the session; called once the start settled. */
  release: () => void;
}

/** Binds a start to the user signed in now; any change of user breaks it for good. */
export function claimForSignedInUser(): StartClaim {
  const userId = useAuthStore.getState().user?.id ?? null;
  let lost = false;
  const unsubscribe = useAuthStore.subscribe((state) => {
    if ((state.user?.id ?? null) !== userId) lost = true;
  });
  return {
    userId,
    holds: () => !lost && (useAuthStore.getState().user?.id ?? null) === userId,
    release: unsubscribe,
  };
}

// ---- Work under way: a start, a pause or an End, each for the user it runs for -------------

interface HeldWork {
  meetingId: string;
  userId: string | null;
  settled: Promise<unknown>;
}

const workUnderWay = new Set<HeldWork>();

function signedInUser(): string | null {
  return useAuthStore.getState().user?.id ?? null;
}

/** Holds the meeting for `userId` (the signed-in user by default) until `work` settles; answers it. */
export function holdWhile<T>(meetingId: string, work: Promise<T>, userId: string | null = signedInUser()): Promise<T> {
  const held: HeldWork = { meetingId, userId, settled: work };
  workUnderWay.add(held);
  const release = () => void workUnderWay.delete(held);
  void work.then(release, release);
  return work;
}

/** Waits until no work is under way (work begun meanwhile included). */
export async function recordingWorkSettled(): Promise<void> {
  while (workUnderWay.size > 0) await Promise.allSettled([...workUnderWay].map((work) => work.settled));
}

/**
 * Waits until no start, pause or End of the user's is under way (one begun meanwhile
 * included), or until `limit` settles; answers whether everything settled in time.
 */
export async function userWorkSettled(userId: string, limit: Promise<void>): Promise<boolean> {
  let limitReached = false;
  void limit.then(() => (limitReached = true));
  const usersWork = () => [...workUnderWay].filter((work) => work.userId === userId).map((work) => work.settled);
  for (let work = usersWork(); work.length > 0; work = usersWork()) {
    await Promise.race([Promise.allSettled(work), limit]);
    if (limitReached) return false;
  }
  return true;
}

/** Meetings the controller holds now: work under way for them, or a capture it runs. */
export function heldMeetings(): string[] {
  const held = new Set([...workUnderWay].map((work) => work.meetingId));
  for (const [meetingId, phase] of Object.entries(useRecordings.getState().phases)) {
    if (phase.kind === "starting" || phase.kind === "recording" || isBusy(phase)) held.add(meetingId);
  }
  return [...held];
}

/**
 * From the moment the signed-in user's sign-out begins until the session is gone, no new
 * recording starts for them: it would capture for nobody. Answers whether the start is
 * refused, and tells the user so.
 */
export function refuseStartWhileSigningOut(): boolean {
  const userId = signedInUser();
  if (userId === null || userSigningOut() !== userId) return false;
  Toasts.warning("Recording not started", "You're being signed out. Sign in again to record.");
  return true;
}

/**
 * Stops, unsaved, a capture the native side runs for `userId`: past the sign-out's time
 * limit the session ends all the same, and nothing records on for a user who left.
 */
export async function stopCaptureOfUser(userId: string): Promise<void> {
  try {
    if ((await NativeBridge.currentSessionOwner())?.userId === userId) await NativeBridge.stopRecording();
  } catch (error) {
    console.warn("stopping the capture of a user who signed out failed", errorMessage(error));
  }
}

// ---- The recording's state, held here for as long as it runs -------------------------
// A page shows a meeting's phase and acts through it; a page that goes and comes back
// (or a second visit while End saves) finds the operation where it is.

interface RecordingsState {
  phases: Record<string, LivePhase>;
}

export const useRecordings = create<RecordingsState>(() => ({ phases: {} }));

export function recordingPhase(meetingId: string): LivePhase {
  return useRecordings.getState().phases[meetingId] ?? INITIAL_PHASE;
}

export function useRecordingPhase(meetingId: string | undefined): LivePhase {
  return useRecordings((state) => (meetingId ? state.phases[meetingId] : undefined) ?? INITIAL_PHASE);
}

export function dispatchRecording(meetingId: string, event: LivePhaseEvent): void {
  useRecordings.setState((state) => {
    const current = state.phases[meetingId] ?? INITIAL_PHASE;
    const next = livePhaseReducer(current, event);
    return next === current ? state : { phases: { ...state.phases, [meetingId]: next } };
  });
}

/**
 * A page opens the meeting: an error shown before is not shown again (a fresh page starts
 * idle), whatever runs (a start, a pause, an End) is shown where it is.
 */
export function pageOpened(meetingId: string): void {
  if (recordingPhase(meetingId).kind === "error") dispatchRecording(meetingId, { type: "dismiss" });
}

/** Whether something runs for the meeting that a new start must not cross. */
export function operationUnderWay(meetingId: string): boolean {
  const phase = recordingPhase(meetingId);
  return phase.kind === "starting" || isBusy(phase) || endsUnderWay.has(meetingId);
}

// ---- End: one operation per meeting ----------------------------------------------------

const endsUnderWay = new Map<string, Promise<void>>();

/** Runs `end` for the meeting unless an End runs already: then answers that one. */
export function oneEndPerMeeting(meetingId: string, end: () => Promise<void>): Promise<void> {
  const running = endsUnderWay.get(meetingId);
  if (running) return running;
  const job = holdWhile(
    meetingId,
    end().finally(() => {
      if (endsUnderWay.get(meetingId) === job) endsUnderWay.delete(meetingId);
    }),
  );
  endsUnderWay.set(meetingId, job);
  return job;
}

export function endUnderWay(meetingId: string): Promise<void> | null {
  return endsUnderWay.get(meetingId) ?? null;
}

// ---- Captured seconds: kept from the stop that returned them to the write that stores them

export const NO_RECORDING_IN_PROGRESS = "no recording in progress";
export const STOP_LIMIT_MS = 8_000;

/** Seconds that stops returned and no write of the meeting's duration has taken yet. */
const secondsNotStored = new Map<string, number>();
/** A stop still running (past its time limit, say), by meeting. */
const stopsUnderWay = new Map<string, Promise<StopRecordingResult>>();

export function capturedNotStored(meetingId: string): number {
  return secondsNotStored.get(meetingId) ?? 0;
}

/** Durations written with a "failed" mark, by meeting: the store may not show that row yet. */
const durationsMarkedFailed = new Map<string, number>();

/** The meeting's duration was written with what was captured: nothing is owed any more. */
export function capturedStored(meetingId: string): void {
  secondsNotStored.delete(meetingId);
  durationsMarkedFailed.delete(meetingId);
}

/**
 * The duration a new End or pause counts on: the one written with a "failed" mark when
 * there is one (its row is held back from the store until the error was seen), else the
 * stored one.
 */
export function durationBeforeEnd(meetingId: string, stored: number): number {
  return durationsMarkedFailed.get(meetingId) ?? stored;
}

/** The duration an End counts on, or why it could not be read. */
export type DurationBefore = { ok: true; seconds: number } | { ok: false; error: string };

/**
 * `durationBeforeEnd` for an End made away from the live page (the sign-out's, the
 * launcher's conflict stop): the store's row when it holds the meeting, else the backend's,
 * read with a start's tries. A read that still fails is answered as a failure, never as 0:
 * an End counting 0 would write this run's seconds over the stored total.
 */
export async function readDurationBeforeEnd(meetingId: string): Promise<DurationBefore> {
  const marked = durationsMarkedFailed.get(meetingId);
  if (marked !== undefined) return { ok: true, seconds: marked };
  const cached = useMeetingStore.getState().meetings.find((meeting) => meeting.id === meetingId);
  if (cached) return { ok: true, seconds: cached.duration_seconds ?? 0 };
  try {
    return { ok: true, seconds: await readWithRetries(() => readStoredDuration(meetingId), STORED_ROWS_ATTEMPTS) };
  } catch (error) {
    return { ok: false, error: `Couldn't read the meeting's duration: ${errorMessage(error)}` };
  }
}

/**
 * Marks the meeting "failed" with its whole duration: `before` (from `durationBeforeEnd`)
 * plus the seconds kept from stops, so that none is lost once the error is dismissed.
 * Answers the row; throws when the write fails (the seconds stay kept then).
 */
export async function markFailedKeepingSeconds(meetingId: string, before: number): Promise<Meeting> {
  const duration = Math.round(before + capturedNotStored(meetingId));
  const row = await updateMeetingRow(meetingId, { status: "failed", duration_seconds: duration });
  capturedStored(meetingId);
  durationsMarkedFailed.set(meetingId, duration);
  return row;
}

function keepSeconds(meetingId: string, seconds: number): void {
  secondsNotStored.set(meetingId, capturedNotStored(meetingId) + seconds);
}

/**
 * Stops the meeting's capture through the control endpoint within the stop limit and
 * answers the seconds it captured. Those seconds are kept until a write stores them,
 * also when the stop answers after its limit. A stop still running from an earlier
 * attempt is waited for instead of a second one. Another meeting's capture is left alone
 * and counts as no capture for this one.
 */
export async function stopKeepingSeconds(meetingId: string, label: string): Promise<number> {
  const earlier = stopsUnderWay.get(meetingId);
  if (earlier) return (await withTimeout(earlier, STOP_LIMIT_MS, label)).duration_seconds;
  const recording = await NativeBridge.currentSessionMeetingId();
  if (recording !== meetingId) throw new Error(NO_RECORDING_IN_PROGRESS);
  return (await withTimeout(trackStop(meetingId, ControlServerClient.stopViaControlServer()), STOP_LIMIT_MS, label))
    .duration_seconds;
}

/** Keeps the seconds of a stop made another way (the native command). */
export function trackStop(meetingId: string, stop: Promise<StopRecordingResult>): Promise<StopRecordingResult> {
  const kept = stop.then((result) => {
    keepSeconds(meetingId, result.duration_seconds);
    return result;
  });
  stopsUnderWay.set(meetingId, kept);
  const forget = () => {
    if (stopsUnderWay.get(meetingId) === kept) stopsUnderWay.delete(meetingId);
  };
  void kept.then(forget, forget);
  return kept;
}

// ---- Meetings this window has just created: they have no stored transcript rows yet ------

const createdHere = new Set<string>();

/** The launcher or the voice-memo card created the meeting: its first start reads no stored rows. */
export function meetingCreatedHere(meetingId: string): void {
  createdHere.add(meetingId);
}

/** Whether the meeting is new from this window and not started yet; answers once. */
export function takeNewMeeting(meetingId: string): boolean {
  return createdHere.delete(meetingId);
}

/** Forgets every recording's state (a change of user, tests); work under way checks its claim. */
export function forgetRecordings(): void {
  useRecordings.setState({ phases: {} });
  createdHere.clear();
  endsUnderWay.clear();
  durationsMarkedFailed.clear();
  secondsNotStored.clear();
  stopsUnderWay.clear();
}

// The list load's reaper of stale recordings leaves every meeting held here alone.
spareFromReaping(heldMeetings);
