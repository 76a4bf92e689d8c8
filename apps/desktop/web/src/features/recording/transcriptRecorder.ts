// Saving a recording's final segments belongs to the main window for the whole recording,
// not to the live page's mount: the recording chip and the dashboard invite the user to
// leave the page while it records, and every word spoken meanwhile must still be saved.
// The start sequence begins saving for its meeting; the end stops it after the last
// results have drained. The live page shows what is kept here.
import { create } from "zustand";
import { errorMessage } from "../../backend/errors";
import { isDesktopShell, NativeBridge, type TranscriptEvent, type Unlisten } from "../../native";
import { Toasts } from "../../stores/toastStore";
import type { TranscriptRow } from "../meetings";
import { stampMeetingMetadata, withDeepgramSegment } from "./metadataStamps";
import { insertTranscriptRow, loadTranscriptRows, nextChunkIndex } from "./recordingBackend";
import { mergeSegments, nextChunkIndexAfter, segmentKey, segmentOfRow, transcriptRowOf, type LiveSegment } from "./transcriptSegments";

export type StreamStatus = "connecting" | "connected" | "streaming" | "error";

export interface RecordedTranscript {
  /** Final segments in arrival order (sorted by start once saved rows are merged). */
  finals: LiveSegment[];
  partial: string;
  status: StreamStatus;
  /** The service gave up on the connection during this recording; never cleared. */
  dropped: boolean;
  /** Keys of the segments known to be stored as rows (inserted here, or loaded). */
  storedKeys: string[];
  /** Finals whose row could not be stored even on the second try. */
  failedInserts: number;
}

const EMPTY: RecordedTranscript = { finals: [], partial: "", status: "connecting", dropped: false, storedKeys: [], failedInserts: 0 };

interface RecorderState {
  transcripts: Record<string, RecordedTranscript>;
}

export const useTranscriptRecorder = create<RecorderState>(() => ({ transcripts: {} }));

/** Per meeting: the listener, the next chunk index and the inserts still in flight. */
interface Saver {
  stop: Unlisten;
  nextChunk: number;
  pending: Set<Promise<void>>;
}

const savers = new Map<string, Saver>();

function update(meetingId: string, change: (current: RecordedTranscript) => Partial<RecordedTranscript>): void {
  useTranscriptRecorder.setState((state) => {
    const current = state.transcripts[meetingId] ?? EMPTY;
    return { transcripts: { ...state.transcripts, [meetingId]: { ...current, ...change(current) } } };
  });
}

export function recordedTranscript(meetingId: string): RecordedTranscript {
  return useTranscriptRecorder.getState().transcripts[meetingId] ?? EMPTY;
}

export function useRecordedTranscript(meetingId: string | undefined): RecordedTranscript {
  return useTranscriptRecorder((state) => (meetingId ? state.transcripts[meetingId] : undefined) ?? EMPTY);
}

/** Inserts the row, once more after a failure; answers whether it is stored. */
async function storeRow(row: TranscriptRow): Promise<boolean> {
  try {
    await insertTranscriptRow(row);
    return true;
  } catch {
    try {
      await insertTranscriptRow(row);
      return true;
    } catch (error) {
      console.warn("transcript insert failed", errorMessage(error));
      return false;
    }
  }
}

function saveFinal(meetingId: string, saver: Saver, segment: LiveSegment): void {
  // The index advances even when the insert fails, so later rows keep their order.
  const chunkIndex = saver.nextChunk++;
  const key = segmentKey(segment);
  const job = storeRow(transcriptRowOf(segment, meetingId, chunkIndex)).then((stored) => {
    update(meetingId, (current) =>
      stored
        ? { storedKeys: current.storedKeys.includes(key) ? current.storedKeys : [...current.storedKeys, key] }
        : { failedInserts: current.failedInserts + 1 },
    );
  });
  saver.pending.add(job);
  void job.finally(() => saver.pending.delete(job));
}

function onResult(meetingId: string, saver: Saver, event: TranscriptEvent): void {
  if (event.is_final) {
    // A final the page already has (stored before a reload, or handed over twice) is
    // stored once: it takes no second row and no chunk index.
    const key = segmentKey(event);
    const known = recordedTranscript(meetingId);
    if (known.storedKeys.includes(key) || known.finals.some((segment) => segmentKey(segment) === key)) {
      update(meetingId, () => ({ status: "streaming", partial: "" }));
      return;
    }
    update(meetingId, (current) => ({ status: "streaming", partial: "", finals: [...current.finals, event] }));
    saveFinal(meetingId, saver, event);
  } else {
    update(meetingId, () => ({ status: "streaming", partial: event.transcript }));
  }
}

/**
 * Begins saving the meeting's finals from `firstChunkIndex` on. Saving that already runs
 * for the meeting goes on unchanged: its own count is ahead of what the backend has stored.
 */
export function beginSaving(meetingId: string, firstChunkIndex: number): void {
  if (savers.has(meetingId)) return;
  const saver: Saver = { stop: () => {}, nextChunk: firstChunkIndex, pending: new Set() };
  savers.set(meetingId, saver);
  if (!useTranscriptRecorder.getState().transcripts[meetingId]) update(meetingId, () => ({}));
  saver.stop = NativeBridge.listenTranscript(meetingId, {
    onResult: (event) => onResult(meetingId, saver, event),
    onError: (event) => {
      update(meetingId, () => ({ status: "error", dropped: true }));
      Toasts.warning("Live transcription stopped", event.message);
    },
    onConnected: () => update(meetingId, (current) => (current.status === "connecting" ? { status: "connected" } : {})),
    onReconnecting: (event) => {
      update(meetingId, () => ({ status: "connecting" }));
      Toasts.info(`Reconnecting (${event.attempt}/${event.max_attempts})`, "Live transcription dropped — trying to come back.");
    },
    onMetadata: (event) => {
      void stampMeetingMetadata(meetingId, (metadata) => withDeepgramSegment(metadata, event), "deepgram metadata stamp failed");
    },
  });
}

/**
 * Begins saving after the rows the backend has, loaded first: a final that is stored
 * already (the shell hands a reloaded page again what the page before it was handed last)
 * is stored once, and new ones follow the stored chunks.
 */
export async function beginSavingAfterStoredRows(meetingId: string): Promise<void> {
  if (savers.has(meetingId)) return;
  let firstChunk: number;
  try {
    const rows = await loadTranscriptRows(meetingId);
    if (savers.has(meetingId)) return;
    mergeSavedRows(meetingId, rows);
    firstChunk = nextChunkIndexAfter(rows);
  } catch (error) {
    console.warn("transcript hydration failed", errorMessage(error));
    firstChunk = await nextChunkIndex(meetingId);
  }
  beginSaving(meetingId, firstChunk);
}

/**
 * Saving picks up again when the main window's page starts while the native side records
 * (the window was reloaded, or its ended web process recovered), whichever page it shows.
 */
export async function resumeSavingTheRunningRecording(): Promise<void> {
  if (!isDesktopShell()) return;
  let meetingId: string | null = null;
  try {
    meetingId = await NativeBridge.currentSessionMeetingId();
  } catch {
    return;
  }
  if (meetingId) await beginSavingAfterStoredRows(meetingId);
}

export function isSaving(meetingId: string): boolean {
  return savers.has(meetingId);
}

/** Waits until every insert started so far has settled. */
export async function settleInserts(meetingId: string): Promise<void> {
  const saver = savers.get(meetingId);
  while (saver && saver.pending.size > 0) await Promise.allSettled([...saver.pending]);
}

/** Stops listening for the meeting (after letting its inserts settle); what was shown stays. */
export async function endSaving(meetingId: string): Promise<void> {
  await settleInserts(meetingId);
  const saver = savers.get(meetingId);
  if (!saver) return;
  saver.stop();
  savers.delete(meetingId);
}

/** Ends saving once the native side's drain of a stopped stream (up to 3 s) is over. */
export const LATE_RESULTS_MS = 3_000;

export function endSavingAfterDrain(meetingId: string): void {
  setTimeout(() => void endSaving(meetingId), LATE_RESULTS_MS);
}

/** Merges rows saved earlier (by this or another run) into what the page shows. */
export function mergeSavedRows(meetingId: string, rows: readonly TranscriptRow[]): void {
  const segments = rows.map(segmentOfRow);
  update(meetingId, (current) => {
    const keys = new Set(current.storedKeys);
    segments.forEach((segment) => keys.add(segmentKey(segment)));
    return { finals: mergeSegments(current.finals, segments), storedKeys: [...keys] };
  });
}

/** The number of the meeting's final segments known to be stored as rows. */
export function storedRowCount(meetingId: string): number {
  return recordedTranscript(meetingId).storedKeys.length;
}

/** Forgets everything about every meeting (sign-out, tests). */
export function resetTranscriptRecorder(): void {
  for (const saver of savers.values()) saver.stop();
  savers.clear();
  useTranscriptRecorder.setState({ transcripts: {} });
}
