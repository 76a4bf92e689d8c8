// Final transcript segments: the row each one is saved as, the segment a saved row turns
// back into, the merge that shows a segment once however it arrived, and the paragraphs
// of the live transcript view.
import type { TranscriptRow, TranscriptSource } from "../meetings";
import type { TranscriptEvent } from "../../native";

export type LiveSegment = TranscriptEvent;

/**
 * A final segment as the page shows it: with the chunk index it is stored under. A meeting's
 * lines are in chunk order: each native session's timeline starts again at 0, so after a
 * Resume the start times no longer tell the order.
 */
export type ChunkedSegment = LiveSegment & { chunk_index: number };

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

/** A saved row as a final live segment (a row without an index sorts first). */
export function segmentOfRow(row: TranscriptRow): ChunkedSegment {
  const segment: ChunkedSegment = {
    chunk_index: row.chunk_index ?? -1,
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

/**
 * `current` plus the segments of `incoming` whose chunk is not shown yet, in chunk order: a
 * chunk is one stored row, however often it arrives.
 */
export function mergeSegments(current: readonly ChunkedSegment[], incoming: readonly ChunkedSegment[]): ChunkedSegment[] {
  const chunks = new Set(current.map((segment) => segment.chunk_index));
  const merged = [...current];
  for (const segment of incoming) {
    if (chunks.has(segment.chunk_index)) continue;
    chunks.add(segment.chunk_index);
    merged.push(segment);
  }
  return merged.sort((a, b) => a.chunk_index - b.chunk_index);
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

/**
 * Tells a hand-over's repeats from new finals. When a page starts listening, the shell hands
 * it what was held meanwhile, led by what the page before it was handed last: finals that
 * may be stored already, in the order their rows were numbered. Each stored row takes at
 * most one repeat, and only one numbered after the row the previous repeat took, so a final
 * of a later session that happens to read like an earlier one (each native session's
 * timeline starts at 0) is never taken for it.
 */
export function handOverMatcher(storedRows: readonly ChunkedSegment[]): (segment: LiveSegment) => number | null {
  const rows = [...storedRows].sort((a, b) => a.chunk_index - b.chunk_index).map((row) => ({ key: segmentKey(row), chunk: row.chunk_index }));
  let next = 0;
  return (segment) => {
    const key = segmentKey(segment);
    for (let i = next; i < rows.length; i++) {
      if (rows[i].key !== key) continue;
      next = i + 1;
      return rows[i].chunk;
    }
    return null;
  };
}
