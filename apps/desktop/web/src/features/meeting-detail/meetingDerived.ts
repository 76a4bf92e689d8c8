// Figures of the meeting shown in the page's meta line and transcript card.
import type { DetailMeeting } from "./services";

export function meetingStart(meeting: DetailMeeting): Date | null {
  const at = meeting.recording_started_at ?? meeting.starts_at ?? meeting.created_at;
  return at ? new Date(at) : null;
}

export function lengthMinutes(meeting: DetailMeeting): number | null {
  return meeting.duration_seconds ? Math.max(1, Math.round(meeting.duration_seconds / 60)) : null;
}

export function peopleCount(participants: unknown): number {
  const usable = Array.isArray(participants)
    ? participants.filter((p) => p && typeof p === "object" && typeof (p as { name?: unknown }).name === "string").length
    : 0;
  return Math.max(1, usable + 1);
}

export function wordCount(chunks: { text: string }[]): number {
  return chunks.reduce((sum, c) => sum + (c.text ?? "").split(/\s+/).filter(Boolean).length, 0);
}

/** The one-sided warning's text, or null when the recording is not one-sided (never for a voice memo). */
export function oneSidedText(meeting: DetailMeeting): string | null {
  if (meeting.kind === "solo") return null;
  const metadata = meeting.metadata ?? {};
  if (metadata.deepgram_channels === 1) {
    return "System audio wasn't captured for this recording, so only your microphone was transcribed. The other participants may be missing, and anything the mic picked up from them is attributed to you.";
  }
  if (metadata.system_audio_silent === true) {
    return "System audio was on but no call audio came through, so only your microphone was captured and the other side wasn't separated. For future calls, check your output device (and that participants aren't muted) before recording.";
  }
  return null;
}
