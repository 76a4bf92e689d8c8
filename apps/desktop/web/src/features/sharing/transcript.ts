// The saved transcript as the reader sees it: merged turns, search and the copied text.
import { formatClock } from "../../lib/format";
import type { TranscriptRow } from "../meetings";

/** A stored transcript row, as the meetings area reads it. */
export type TranscriptChunk = TranscriptRow;

export interface Line {
  id?: string;
  speaker: string;
  text: string;
  startMs: number;
  source: "mic" | "system" | "mixed";
}

/**
 * One native session of a recording as the meeting's metadata records it
 * (`recording_sessions`): its first chunk and where it begins in the recording.
 */
export interface RecordedSession {
  first_chunk_index: number;
  offset_ms: number;
}

/** The sessions recorded in a meeting's metadata, in chunk order; none when it holds none. */
export function recordedSessions(metadata: Record<string, unknown> | null | undefined): RecordedSession[] {
  const entries = metadata?.recording_sessions;
  if (!Array.isArray(entries)) return [];
  return entries
    .filter(
      (entry): entry is RecordedSession =>
        !!entry && typeof entry.first_chunk_index === "number" && typeof entry.offset_ms === "number" && entry.offset_ms >= 0,
    )
    .sort((a, b) => a.first_chunk_index - b.first_chunk_index);
}

function shifted(row: TranscriptChunk, offset: number): TranscriptChunk {
  if (offset === 0) return row;
  const start = row.start_ms ?? 0;
  return { ...row, start_ms: start + offset, end_ms: row.end_ms === null ? null : row.end_ms + offset };
}

/**
 * The rows in chunk order with the times of the recording as a whole: each native session
 * (a Resume starts one) counts from 0 again, so a row takes the offset of its session. The
 * session is the recorded one its chunk belongs to. Rows from before any record (a
 * recording's first session, which needs none, or a meeting recorded before sessions were
 * recorded) fall back to reading a session's start where a channel's start time goes back,
 * and its length as the latest end heard in it.
 */
export function acrossSessions(rows: TranscriptChunk[], sessions: RecordedSession[] = []): TranscriptChunk[] {
  const first = sessions[0]?.first_chunk_index ?? Infinity;
  const unrecorded = rows.filter((row) => (row.chunk_index ?? -1) < first);
  const byGuess = acrossGuessedSessions(unrecorded);
  let guessed = 0;
  return rows.map((row) => {
    const chunk = row.chunk_index ?? -1;
    if (chunk < first) return byGuess[guessed++];
    const session = sessions.filter((entry) => entry.first_chunk_index <= chunk).pop();
    return shifted(row, session?.offset_ms ?? 0);
  });
}

function acrossGuessedSessions(rows: TranscriptChunk[]): TranscriptChunk[] {
  let offset = 0;
  let sessionEnd = 0;
  let lastStart = new Map<string, number>();
  return rows.map((row) => {
    const channel = row.source ?? "mixed";
    const start = row.start_ms ?? 0;
    if (start < (lastStart.get(channel) ?? 0)) {
      offset += sessionEnd;
      sessionEnd = 0;
      lastStart = new Map();
    }
    lastStart.set(channel, start);
    sessionEnd = Math.max(sessionEnd, row.end_ms ?? start);
    return shifted(row, offset);
  });
}

/** Consecutive lines of the same speaker and source read as one turn. */
export function mergeLines(lines: Line[]): Line[] {
  const merged: Line[] = [];
  for (const line of lines) {
    const last = merged[merged.length - 1];
    if (last && last.speaker === line.speaker && last.source === line.source) {
      last.text = `${last.text} ${line.text}`.trim();
    } else {
      merged.push({ ...line });
    }
  }
  return merged;
}

export function searchLines(lines: Line[], query: string): Line[] {
  const q = query.trim().toLowerCase();
  if (!q) return lines;
  return lines.filter((l) => l.text.toLowerCase().includes(q) || l.speaker.toLowerCase().includes(q));
}

/** The text cut into plain and marked parts at every literal, case-insensitive hit. */
export function markMatches(text: string, query: string): { text: string; hit: boolean }[] {
  const q = query.trim().toLowerCase();
  if (!q) return [{ text, hit: false }];
  const parts: { text: string; hit: boolean }[] = [];
  const lower = text.toLowerCase();
  let at = 0;
  for (let found = lower.indexOf(q); found !== -1; found = lower.indexOf(q, at)) {
    if (found > at) parts.push({ text: text.slice(at, found), hit: false });
    parts.push({ text: text.slice(found, found + q.length), hit: true });
    at = found + q.length;
  }
  if (at < text.length) parts.push({ text: text.slice(at), hit: false });
  return parts;
}

/** "[m:ss] Speaker: text" per unmerged line. */
export function copyAllText(lines: Line[]): string {
  return lines.map((l) => `[${formatClock(l.startMs)}] ${l.speaker}: ${l.text}`).join("\n");
}

/** The header's length: the last line's start plus five seconds; null for an empty transcript. */
export function transcriptLength(lines: Line[]): string | null {
  if (lines.length === 0) return null;
  const ms = lines[lines.length - 1].startMs + 5_000;
  return ms > 0 ? formatClock(ms) : null;
}

export function speakerInitials(speaker: string): string {
  return speaker
    .split(" ")
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => w[0])
    .join("")
    .toUpperCase();
}
