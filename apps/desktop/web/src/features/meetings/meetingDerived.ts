// Values every meeting list derives from a row: its date, its minutes, its state, and
// where it falls among the date groups of the meetings page.
import { dayDifference } from "../../lib/format";
import type { Meeting, TranscriptRow, TranscriptSource } from "./meetingTypes";

/** The date a meeting is listed under: when recording began, else when it starts, else when it was made. */
export function meetingDate(meeting: Meeting): Date {
  const iso = meeting.recording_started_at ?? meeting.starts_at ?? meeting.created_at;
  return iso ? new Date(iso) : new Date(NaN);
}

/** Whole minutes captured (at least 1), or null when nothing is known. */
export function meetingMinutes(meeting: Meeting): number | null {
  const seconds = meeting.duration_seconds;
  if (!seconds) return null;
  return Math.max(1, Math.round(seconds / 60));
}

export function isActiveMeeting(meeting: Meeting): boolean {
  return meeting.status === "recording" || meeting.status === "processing" || meeting.status === "paused";
}

export function isRecordedMeeting(meeting: Meeting): boolean {
  return meeting.status === "completed";
}

export type DateBucket =
  | "Today"
  | "Tomorrow"
  | "This week"
  | "Later this month"
  | "Further out"
  | "Yesterday"
  | "Earlier this week"
  | "Earlier this month"
  | "Last 3 months"
  | "Older";

/** The order the groups are shown in. */
export const DATE_BUCKET_ORDER: readonly DateBucket[] = [
  "Today",
  "Tomorrow",
  "This week",
  "Later this month",
  "Further out",
  "Yesterday",
  "Earlier this week",
  "Earlier this month",
  "Last 3 months",
  "Older",
];

export function dateBucket(date: Date, now: Date = new Date()): DateBucket {
  const days = dayDifference(date, now);
  if (Number.isNaN(days)) return "Older";
  if (days === 0) return "Today";
  if (days > 0) {
    if (days === 1) return "Tomorrow";
    if (days <= 6) return "This week";
    if (days <= 29) return "Later this month";
    return "Further out";
  }
  if (days === -1) return "Yesterday";
  if (days >= -6) return "Earlier this week";
  if (days >= -29) return "Earlier this month";
  if (days >= -89) return "Last 3 months";
  return "Older";
}

export type MeetingFilter = "All" | "Active" | "Recorded";

/** The meetings a filter tab and a search show, newest meeting date first. */
export function visibleMeetings(meetings: readonly Meeting[], filter: MeetingFilter, query: string): Meeting[] {
  const needle = query.trim().toLowerCase();
  return meetings
    .filter((meeting) => filter === "All" || (filter === "Active" ? isActiveMeeting(meeting) : isRecordedMeeting(meeting)))
    .filter((meeting) => {
      if (!needle) return true;
      const haystack = `${meeting.title ?? ""} ${meeting.description ?? ""}`.toLowerCase();
      return haystack.includes(needle);
    })
    .sort((a, b) => (meetingDate(b).getTime() || 0) - (meetingDate(a).getTime() || 0));
}

export interface MeetingGroup {
  label: DateBucket;
  meetings: Meeting[];
}

/** Groups in their fixed order; empty groups are left out. */
export function groupMeetings(meetings: readonly Meeting[], now: Date = new Date()): MeetingGroup[] {
  const byBucket = new Map<DateBucket, Meeting[]>();
  for (const meeting of meetings) {
    const bucket = dateBucket(meetingDate(meeting), now);
    byBucket.set(bucket, [...(byBucket.get(bucket) ?? []), meeting]);
  }
  return DATE_BUCKET_ORDER.filter((label) => byBucket.has(label)).map((label) => ({
    label,
    meetings: byBucket.get(label) ?? [],
  }));
}

export function meetingCountLabel(count: number): string {
  return `${count} ${count === 1 ? "meeting" : "meetings"}`;
}

export interface MeetingStats {
  recordings: number;
  minutesCaptured: number;
  active: number;
}

export function meetingStats(meetings: readonly Meeting[]): MeetingStats {
  let recordings = 0;
  let minutesCaptured = 0;
  let active = 0;
  for (const meeting of meetings) {
    if (isRecordedMeeting(meeting)) {
      recordings += 1;
      minutesCaptured += meetingMinutes(meeting) ?? 0;
    }
    if (isActiveMeeting(meeting)) active += 1;
  }
  return { recordings, minutesCaptured, active };
}

export interface TranscriptLine {
  id: string | undefined;
  speaker: string;
  text: string;
  startMs: number;
  source: TranscriptSource;
}

/** A stored transcript row as a line of a transcript. */
export function toTranscriptLine(row: TranscriptRow, defaultSpeaker: string): TranscriptLine {
  return {
    id: row.id,
    speaker: row.speaker_label ?? (row.source === "system" ? "Other" : defaultSpeaker),
    text: row.text,
    startMs: row.start_ms ?? 0,
    source: row.source ?? "mixed",
  };
}

/** Which page the route "meeting/:id" shows for a meeting in this state. */
export type MeetingPageKind = "missing" | "processing" | "detail" | "live";

export function meetingPageKind(meeting: Meeting | null): MeetingPageKind {
  if (!meeting) return "missing";
  switch (meeting.status) {
    case "processing":
      return "processing";
    case "completed":
    case "failed":
    case "scheduled":
    case "discarded":
      return "detail";
    default:
      return "live";
  }
}
