// The backend calls of a live recording: the speech-to-text key, the transcript rows, the
// meeting row's updates and the finish of a recording.
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import { withTimeout } from "../../lib/withTimeout";
import type { Meeting, TranscriptRow } from "../meetings";
import type { FinalizeProgress } from "./livePhase";

/** A short-lived key for the speech-to-text service, from the backend. */
export async function fetchSpeechKey(): Promise<string> {
  let reason: string;
  try {
    const { data, error } = await BackendClient.functions.invoke("deepgram-token", { body: {} });
    const key = (data as { key?: unknown } | null)?.key;
    if (!error && typeof key === "string" && key) return key;
    reason = error ? (await parseFunctionError(error)).message : "no key in the answer";
  } catch (error) {
    reason = errorMessage(error);
  }
  throw new Error(`Couldn't start transcription: ${reason}`);
}

/**
 * Every transcript row of the meeting, in chunk order, however many the backend answers at
 * once. `clientRetries` false: the caller's own retries are the only ones, so that they
 * are not multiplied by the client's.
 */
export function loadTranscriptRows(meetingId: string, { clientRetries = true } = {}): Promise<TranscriptRow[]> {
  return readAllRows<TranscriptRow>((from, to) =>
    BackendClient.from("transcripts")
      .select("*")
      .eq("meeting_id", meetingId)
      .order("chunk_index", { ascending: true })
      .range(from, to)
      .retry(clientRetries),
  );
}

/** Whether any transcript row is saved for the meeting (a failed question counts as yes: keep it). */
export async function meetingHasTranscriptRows(meetingId: string): Promise<boolean> {
  try {
    const { data, error } = await BackendClient.from("transcripts").select("chunk_index").eq("meeting_id", meetingId).limit(1);
    if (error) return true;
    return (data ?? []).length > 0;
  } catch {
    return true;
  }
}

export async function insertTranscriptRow(row: TranscriptRow): Promise<void> {
  const { error } = await BackendClient.from("transcripts").insert(row);
  if (error) throw new Error(error.message);
}

/** Writes columns of the meeting and answers the row read back; fails with the backend's message. */
export async function updateMeetingRow(meetingId: string, columns: Record<string, unknown>): Promise<Meeting> {
  const { data, error } = await BackendClient.from("meetings").update(columns).eq("id", meetingId).select("*").maybeSingle();
  if (error) throw new Error(error.message);
  if (!data) throw new Error("no row returned");
  return data as Meeting;
}

/**
 * The user's privacy-mode choice, read afresh at every start: false when the profile holds
 * none. A read that fails throws (the caller tries again: no client retries here), so
 * that a failure never reads as "off".
 */
export async function readPrivacyMode(userId: string): Promise<boolean> {
  const { data, error } = await BackendClient.from("profiles").select("privacy_mode").eq("id", userId).maybeSingle().retry(false);
  if (error) throw new Error(error.message);
  return (data as { privacy_mode?: unknown } | null)?.privacy_mode === true;
}

/**
 * The seconds the meeting's earlier runs stored (0 when it holds none). A read that fails
 * throws (the caller tries again: no client retries here), so that a failure never reads
 * as 0.
 */
export async function readStoredDuration(meetingId: string): Promise<number> {
  const { data, error } = await BackendClient.from("meetings").select("duration_seconds").eq("id", meetingId).maybeSingle().retry(false);
  if (error) throw new Error(error.message);
  return (data as { duration_seconds?: number | null } | null)?.duration_seconds ?? 0;
}

export async function signedInUserId(): Promise<string | null> {
  try {
    const { data } = await BackendClient.auth.getSession();
    return data.session?.user.id ?? null;
  } catch {
    return null;
  }
}

/** Records that a meeting was discarded; not awaited, failures only logged. */
export function logDiscardAudit(userId: string, meetingId: string): void {
  void Promise.resolve(
    BackendClient.rpc("log_audit", {
      p_actor_user_id: userId,
      p_action: "meeting.discard",
      p_target_type: "meeting",
      p_target_id: meetingId,
      p_metadata: { reason: "no_active_capture" },
    }),
  )
    .then(({ error }) => {
      if (error) console.warn("log_audit (discard) failed", error.message);
    })
    .catch((error: unknown) => console.warn("log_audit (discard) failed", errorMessage(error)));
}

export interface FinalizeRequest {
  meetingId: string;
  liveChunksInserted: number;
  durationSeconds: number;
  onProgress?: (progress: FinalizeProgress) => void;
}

export interface FinalizeResult {
  chunksInserted: number;
  durationSeconds: number;
  meeting: Meeting;
}

const MEETING_UPDATE_LIMIT_MS = 15_000;

/** Marks the meeting completed with its duration and asks the backend to summarise it. */
export async function finalizeRecording(request: FinalizeRequest): Promise<FinalizeResult> {
  request.onProgress?.({ phase: "marking" });
  let meeting: Meeting;
  try {
    meeting = await withTimeout(
      updateMeetingRow(request.meetingId, {
        status: "completed",
        duration_seconds: Math.round(request.durationSeconds),
        recording_ended_at: new Date().toISOString(),
      }),
      MEETING_UPDATE_LIMIT_MS,
      "meetings.update",
    );
  } catch (error) {
    throw new Error(`Couldn't update meeting: ${errorMessage(error, "no row returned")}`);
  }
  void BackendClient.functions
    .invoke("meeting-finalize", { body: { meeting_id: request.meetingId } })
    .then(({ error }) => {
      if (error) console.warn("meeting-finalize failed", error.message);
    })
    .catch((error: unknown) => console.warn("meeting-finalize failed", errorMessage(error)));
  const done = { chunksInserted: request.liveChunksInserted, durationSeconds: request.durationSeconds };
  request.onProgress?.({ phase: "done", ...done });
  return { ...done, meeting };
}
