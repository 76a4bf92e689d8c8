// The one holder of a recording, outside any page: from the start request to the End's
// last write a meeting's recording belongs to the user who asked for it. A start is bound
// to the signed-in user and lost once that user is no longer the one signed in; the
// sign-out sequence waits for starts still under way before it decides what to end.
import { create } from "zustand";
import { withTimeout } from "../../lib/withTimeout";
import { ControlServerClient, NativeBridge, type StopRecordingResult } from "../../native";
import { useAuthStore } from "../../stores/authStore";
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

const startsUnderWay = new Set<Promise<unknown>>();

/** Keeps `start` among the starts under way until it settles; answers it. */
export function trackStart<T>(start: Promise<T>): Promise<T> {
  startsUnderWay.add(start);
  void start.then(
    () => startsUnderWay.delete(start),
    () => startsUnderWay.delete(start),
  );
  return start;
}

/** Waits until no start is under way (one begun meanwhile included). */
export async function startsSettled(): Promise<void> {
  while (startsUnderWay.size > 0) await Promise.allSettled([...startsUnderWay]);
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
  const job = end().finally(() => {
    if (endsUnderWay.get(meetingId) === job) endsUnderWay.delete(meetingId);
  });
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

/** The meeting's duration was written with what was captured: nothing is owed any more. */
export function capturedStored(meetingId: string): void {
  secondsNotStored.delete(meetingId);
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
  secondsNotStored.clear();
  stopsUnderWay.clear();
}
