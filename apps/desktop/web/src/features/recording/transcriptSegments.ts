// Final transcript segments: the row each one is saved as, the segment a saved row turns
// back into, the merge that shows a segment once however it arrived, and the paragraphs
// of the live transcript view.
import type { TranscriptRow, TranscriptSource } from "../meetings";
import type { TranscriptEvent } from "../../native";

export type LiveSegment = TranscriptEvent;

export function sourceOfChannel(channel: number | undefined): TranscriptSource {
  if (channel === 0) return "mic";
  if (channel === 1) return "system";
  return "mixed";
}

export function speakerOfChannel(channel: number | undefined): "You" | "Other" | null {
  if (channel === 0) return "You";
  if (channel === 1) return "Other";
  return null;
}

/** The "transcripts" row a final segment is saved as. */
export function transcriptRowOf(segment: LiveSegment, meetingId: string, chunkIndex: number): TranscriptRow {
  return {
    meeting_id: meetingId,
    chunk_index: chunkIndex,
    start_ms: segment.start_ms,
    end_ms: segment.end_ms,
    text: segment.transcript,
    source: sourceOfChannel(segment.channel),
    speaker_label: speakerOfChannel(segment.channel),
  };
}

/** A saved row as a final live segment. */
export function segmentOfRow(row: TranscriptRow): LiveSegment {
  const segment: LiveSegment = {
    meeting_id: row.meeting_id,
    is_final: true,
    transcript: row.text,
    start_ms: row.start_ms ?? 0,
    end_ms: row.end_ms ?? 0,
  };
  if (row.source === "system") segment.channel = 1;
  else if (row.source === "mic") segment.channel = 0;
  return segment;
}

export function segmentKey(segment: LiveSegment): string {
  return `${segment.start_ms}:${segment.end_ms}:${segment.transcript}`;
}

/** `current` plus the segments of `incoming` not yet present, sorted by start. */
export function mergeSegments(current: readonly LiveSegment[], incoming: readonly LiveSegment[]): LiveSegment[] {
  const keys = new Set(current.map(segmentKey));
  const merged = [...current];
  for (const segment of incoming) {
    const key = segmentKey(segment);
    if (keys.has(key)) continue;
    keys.add(key);
    merged.push(segment);
  }
  return merged.sort((a, b) => a.start_ms - b.start_ms);
}

/** The next chunk index after these rows (a null index counts as -1); 0 without rows. */
export function nextChunkIndexAfter(rows: readonly Pick<TranscriptRow, "chunk_index">[]): number {
  if (rows.length === 0) return 0;
  return Math.max(...rows.map((row) => row.chunk_index ?? -1)) + 1;
}

export interface TranscriptParagraph {
  speaker: "You" | "Other" | null;
  text: string;
}

/** Consecutive finals of the same channel joined into one paragraph. */
export function transcriptParagraphs(finals: readonly LiveSegment[]): TranscriptParagraph[] {
  const paragraphs: { channel: number | undefined; parts: string[] }[] = [];
  for (const segment of finals) {
    const last = paragraphs.at(-1);
    if (last && last.channel === segment.channel) last.parts.push(segment.transcript);
    else paragraphs.push({ channel: segment.channel, parts: [segment.transcript] });
  }
  return paragraphs.map(({ channel, parts }) => ({ speaker: speakerOfChannel(channel), text: parts.join(" ").trim() }));
}
