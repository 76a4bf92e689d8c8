// What the recording adds to a meeting's `metadata`: one entry per speech-to-text
// connection with the totals over them, and the silent-call-audio mark. Each stamp reads
// the object, merges and writes it back whole; stamps of one meeting run one after
// another, so two in flight cannot overwrite each other's keys.
import { BackendClient } from "../../backend/client";
import type { TranscriptMetadata } from "../../native";

export interface DeepgramSegment {
  request_id: string;
  duration_seconds: number;
  channels: number;
}

type Metadata = Record<string, unknown>;

function segmentsOf(metadata: Metadata): DeepgramSegment[] {
  const segments = metadata.deepgram_segments;
  return Array.isArray(segments)
    ? segments.filter((entry): entry is DeepgramSegment => !!entry && typeof entry === "object" && "request_id" in entry)
    : [];
}

/** `metadata` with this connection's segment (once per request id) and fresh totals. */
export function withDeepgramSegment(metadata: Metadata, event: Omit<TranscriptMetadata, "meeting_id">): Metadata {
  const segments = segmentsOf(metadata);
  if (!segments.some((segment) => segment.request_id === event.request_id)) {
    segments.push({ request_id: event.request_id, duration_seconds: event.duration_seconds, channels: event.channels });
  }
  const numeric = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
  const duration = segments.reduce((sum, segment) => sum + (numeric(segment.duration_seconds) ?? 0), 0);
  const channels = Math.max(1, ...segments.map((segment) => numeric(segment.channels) ?? 1));
  return {
    ...metadata,
    deepgram_segments: segments,
    deepgram_request_id: event.request_id,
    deepgram_duration_seconds: duration,
    deepgram_channels: channels,
  };
}

/**
 * One native session of a recording (each start or Resume begins one, whose times count
 * from 0 again): its first transcript chunk and where it begins in the recording as a whole.
 */
export interface RecordingSession {
  first_chunk_index: number;
  offset_ms: number;
}

/** `metadata` with the session added (once per first chunk), in chunk order. */
export function withRecordingSession(metadata: Metadata, session: RecordingSession): Metadata {
  const sessions = Array.isArray(metadata.recording_sessions) ? (metadata.recording_sessions as RecordingSession[]) : [];
  const others = sessions.filter((entry) => entry?.first_chunk_index !== session.first_chunk_index);
  return {
    ...metadata,
    recording_sessions: [...others, session].sort((a, b) => a.first_chunk_index - b.first_chunk_index),
  };
}

export function withSystemAudioSilent(metadata: Metadata): Metadata {
  return { ...metadata, system_audio_silent: true };
}

const queues = new Map<string, Promise<void>>();

async function readMergeWrite(meetingId: string, change: (metadata: Metadata) => Metadata): Promise<void> {
  const { data, error } = await BackendClient.from("meetings").select("metadata").eq("id", meetingId).maybeSingle();
  if (error) throw new Error(error.message);
  if (!data) throw new Error("meeting not found");
  const current = (data as { metadata?: unknown }).metadata;
  const base = current && typeof current === "object" && !Array.isArray(current) ? (current as Metadata) : {};
  const { error: writeError } = await BackendClient.from("meetings").update({ metadata: change(base) }).eq("id", meetingId);
  if (writeError) throw new Error(writeError.message);
}

/**
 * Queues a read-merge-write of the meeting's metadata behind the meeting's earlier stamps.
 * A failure only logs `failureLog`; the promise settles when this stamp is done.
 */
export function stampMeetingMetadata(
  meetingId: string,
  change: (metadata: Metadata) => Metadata,
  failureLog: string,
): Promise<void> {
  const previous = queues.get(meetingId) ?? Promise.resolve();
  const next = previous.then(() =>
    readMergeWrite(meetingId, change).catch((error: unknown) => {
      console.warn(failureLog, error instanceof Error ? error.message : error);
    }),
  );
  queues.set(meetingId, next);
  void next.then(() => {
    if (queues.get(meetingId) === next) queues.delete(meetingId);
  });
  return next;
}
