// Saving a recording's final segments belongs to the main window for the whole recording,
// not to the live page's mount: the recording chip and the dashboard invite the user to
// leave the page while it records, and every word spoken meanwhile must still be saved.
// The start sequence begins saving for its meeting; the end stops it after the last
// results have drained. The live page shows what is kept here.
import { create } from "zustand";
import { errorMessage } from "../../backend/errors";
import { isDesktopShell, NativeBridge, type RecordingOwner, type TranscriptEvent, type Unlisten } from "../../native";
import { Toasts } from "../../stores/toastStore";
import { useMeetingStore, type TranscriptRow } from "../meetings";
import { stampMeetingMetadata, withDeepgramSegment } from "./metadataStamps";
import { insertTranscriptRow, loadTranscriptRows } from "./recordingBackend";
import {
  handOverMatcher,
  mergeSegments,
  nextChunkIndexAfter,
  segmentOfRow,
  transcriptRowOf,
  type ChunkedSegment,
  type LiveSegment,
} from "./transcriptSegments";
import { readRetryDelay } from "./readRetries";

export type StreamStatus = "connecting" | "connected" | "streaming" | "error";

export interface RecordedTranscript {
  /** Final segments in chunk order, with the chunk each is stored under. */
  finals: ChunkedSegment[];
  partial: string;
  status: StreamStatus;
  /** The service gave up on the connection during this recording; never cleared. */
  dropped: boolean;
  /** Chunk indices known to be stored as rows (inserted here, or loaded). */
  storedChunks: number[];
  /** Finals whose row could not be stored even on the second try. */
  failedInserts: number;
}

const EMPTY: RecordedTranscript = { finals: [], partial: "", status: "connecting", dropped: false, storedChunks: [], failedInserts: 0 };

interface RecorderState {
  transcripts: Record<string, RecordedTranscript>;
}

export const useTranscriptRecorder = create<RecorderState>(() => ({ transcripts: {} }));

/** Per meeting: the listener, the next chunk index and the inserts still in flight. */
interface Saver {
  stop: Unlisten;
  nextChunk: number;
  pending: Set<Promise<void>>;
  /**
   * While what the shell hands over on listening may repeat stored finals: the chunk a
   * final is stored under already, or null for a new one. Null once only new finals come.
   */
  storedChunkOf: ((segment: LiveSegment) => number | null) | null;
}

const savers = new Map<string, Saver>();
/** Savers waiting for the stored rows to be read, by meeting. */
const opening = new Map<string, Promise<void>>();
/** Bumped by a reset: reads begun before it no longer begin saving. */
let generation = 0;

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

function withChunk(chunks: readonly number[], chunk: number): number[] {
  return chunks.includes(chunk) ? [...chunks] : [...chunks, chunk];
}

function saveFinal(meetingId: string, saver: Saver, segment: LiveSegment): void {
  // The index advances even when the insert fails, so later rows keep their order.
  const chunkIndex = saver.nextChunk++;
  update(meetingId, (current) => ({
    status: "streaming",
    partial: "",
    finals: mergeSegments(current.finals, [{ ...segment, chunk_index: chunkIndex }]),
  }));
  const job = storeRow(transcriptRowOf(segment, meetingId, chunkIndex)).then((stored) => {
    update(meetingId, (current) =>
      stored ? { storedChunks: withChunk(current.storedChunks, chunkIndex) } : { failedInserts: current.failedInserts + 1 },
    );
  });
  saver.pending.add(job);
  void job.finally(() => saver.pending.delete(job));
}

function onResult(meetingId: string, saver: Saver, event: TranscriptEvent): void {
  if (!event.is_final) {
    update(meetingId, () => ({ status: "streaming", partial: event.transcript }));
    return;
  }
  // Only a hand-over repeats finals; one stored already takes no second row.
  if (saver.storedChunkOf?.(event) != null) {
    update(meetingId, () => ({ status: "streaming", partial: "" }));
    return;
  }
  saveFinal(meetingId, saver, event);
}

/**
 * Begins saving the meeting's finals from `firstChunkIndex` on; `storedRows` are the rows
 * stored already, which what the shell hands over on listening may repeat. Saving that
 * already runs for the meeting goes on unchanged: its own count is ahead of what the
 * backend has stored.
 */
export function beginSaving(meetingId: string, firstChunkIndex: number, storedRows: readonly TranscriptRow[] = []): void {
  if (savers.has(meetingId)) return;
  const saver: Saver = {
    stop: () => {},
    nextChunk: firstChunkIndex,
    pending: new Set(),
    storedChunkOf: storedRows.length > 0 ? handOverMatcher(storedRows.map(segmentOfRow)) : null,
  };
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
 * From now on the meeting's finals are all new: a native session this page started
 * delivers only what it hears, and the hand-over came when listening began.
 */
export function handOverDone(meetingId: string): void {
  const saver = savers.get(meetingId);
  if (saver) saver.storedChunkOf = null;
}

export interface StoredRowsRead {
  /** How many reads to try; until one succeeds when absent. */
  attempts?: number;
}

async function readStoredRows(meetingId: string, plan: StoredRowsRead, startedIn: number): Promise<TranscriptRow[]> {
  for (let attempt = 1; ; attempt++) {
    try {
      // The reads' retries are counted here alone, when a number of them is set.
      return await loadTranscriptRows(meetingId, { clientRetries: plan.attempts === undefined });
    } catch (error) {
      if (plan.attempts !== undefined && attempt >= plan.attempts) throw error;
      console.warn("transcript hydration failed", errorMessage(error));
    }
    await new Promise((resolve) => setTimeout(resolve, readRetryDelay(attempt)));
    if (startedIn !== generation) throw new Error("transcript saving was reset");
  }
}

/**
 * Begins saving after the rows the backend has, read first (again after a failure: the
 * shell holds the events meanwhile, so waiting loses nothing). A final stored already
 * that the shell hands over again takes no second row, and new ones follow the stored
 * chunks. Fails when the rows could not be read in `plan.attempts` tries: saving without
 * them would store repeats and reuse chunk indices.
 */
export function beginSavingAfterStoredRows(meetingId: string, plan: StoredRowsRead = {}): Promise<void> {
  if (savers.has(meetingId)) return Promise.resolve();
  const running = opening.get(meetingId);
  if (running) return running;
  const startedIn = generation;
  const job = (async () => {
    const rows = await readStoredRows(meetingId, plan, startedIn);
    if (startedIn !== generation || savers.has(meetingId)) return;
    mergeSavedRows(meetingId, rows);
    beginSaving(meetingId, nextChunkIndexAfter(rows), rows);
  })().finally(() => {
    if (opening.get(meetingId) === job) opening.delete(meetingId);
  });
  opening.set(meetingId, job);
  return job;
}

/**
 * Whether the meeting was ended already (completed, failed or discarded): a capture that
 * runs on for it is one whose stop failed, and nothing more is saved into it. Unknown
 * counts as not ended, so that no word is lost to a failed read.
 */
async function meetingWasEnded(meetingId: string): Promise<boolean> {
  try {
    const status = (await useMeetingStore.getState().fetchMeeting(meetingId))?.status;
    return status === "completed" || status === "failed" || status === "discarded";
  } catch {
    return false;
  }
}

/**
 * Saving picks up again when the main window's page starts while the native side records
 * (the window was reloaded, or its ended web process recovered), whichever page it shows.
 * Only the user who started the recording takes it over, and only while its meeting is not
 * ended: anyone else's is stopped, and its meeting is left for its owner's next sign-in,
 * which closes it as cut short; one of a meeting ended already is stopped too.
 */
export async function resumeSavingTheRunningRecording(userId: string): Promise<void> {
  if (!isDesktopShell()) return;
  let owner: RecordingOwner | null = null;
  try {
    owner = await NativeBridge.currentSessionOwner();
  } catch {
    return;
  }
  if (!owner) return;
  if (owner.userId === userId && !(await meetingWasEnded(owner.meetingId))) {
    try {
      await beginSavingAfterStoredRows(owner.meetingId);
    } catch (error) {
      console.warn("transcript saving did not resume", errorMessage(error));
    }
    return;
  }
  try {
    await NativeBridge.stopRecording();
  } catch (error) {
    console.warn("stopping a recording nobody saves failed", errorMessage(error));
  }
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
    const chunks = new Set(current.storedChunks);
    segments.forEach((segment) => chunks.add(segment.chunk_index));
    return { finals: mergeSegments(current.finals, segments), storedChunks: [...chunks] };
  });
}

/** The chunk index the meeting's next final takes (null while nothing saves for it). */
export function nextChunkIndex(meetingId: string): number | null {
  return savers.get(meetingId)?.nextChunk ?? null;
}

/** The number of the meeting's final segments known to be stored as rows. */
export function storedRowCount(meetingId: string): number {
  return recordedTranscript(meetingId).storedChunks.length;
}

/** Forgets everything about every meeting (sign-out, tests). */
export function resetTranscriptRecorder(): void {
  generation += 1;
  for (const saver of savers.values()) saver.stop();
  savers.clear();
  opening.clear();
  useTranscriptRecorder.setState({ transcripts: {} });
}
