// Which upcoming meetings and calendar events raise a reminder banner, and when.
import { MS_PER_MINUTE } from "../../lib/dates";

export const SCAN_INTERVAL_MS = 60_000;
export const LOOK_AHEAD_MIN = 10;
export const PLAIN_LEAD_MIN = 5;
export const VIDEO_LEAD_MIN = 10;
export const QUERY_SLACK_MS = 30_000;
export const MAX_MEETINGS = 20;
export const MAX_EVENTS = 50;

export interface ReminderCandidate {
  source: "meeting" | "event";
  id: string;
  title: string;
  startsAt: Date;
  variant: "plain" | "video";
  meetingUrl: string | null;
  leadMin: number;
}

/** The start times a scan asks the backend for: now up to the look-ahead plus slack. */
export function scanRange(now: Date): { from: Date; to: Date } {
  return { from: now, to: new Date(now.getTime() + LOOK_AHEAD_MIN * MS_PER_MINUTE + QUERY_SLACK_MS) };
}

const MEETING_WORDS = ["meet", "meeting", "call", "sync", "standup", "stand-up", "1:1", "interview", "review"];
const JOIN_LINKS = [
  /\b(?:[a-z0-9-]+\.)*zoom\.us\/(?:j|my|w)\//, // Zoom
  /\bmeet\.google\.com\/[a-z]{3}-[a-z]{4}-[a-z]{3}\b/, // Google Meet
  /\bteams\.(?:microsoft|live)\.com\/(?:l\/meetup-join|meet)\//, // Microsoft Teams
  /\b(?:[a-z0-9-]+\.)*webex\.com\/(?:meet|join|[a-z0-9-]+\/j\.php)/, // Webex
];
const escape = (word: string) => word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
// Whole words only: letters and digits on either side make another word ("recall", "syncing").
const WORD_PATTERN = new RegExp(`(?:^|[^a-z0-9])(?:${MEETING_WORDS.map(escape).join("|")})(?![a-z0-9])`);

/** A title or notes that read like a meeting: a meeting word or a join link. */
export function looksLikeMeetingTitle(title: string | null | undefined, notes: string | null | undefined): boolean {
  const text = `${title ?? ""}\n${notes ?? ""}`.toLowerCase();
  return WORD_PATTERN.test(text) || JOIN_LINKS.some((pattern) => pattern.test(text));
}

export interface ScheduledMeetingRow {
  id: string;
  title: string | null;
  starts_at: string | null;
}

export interface UpcomingEventRow {
  id: string;
  title: string | null;
  notes: string | null;
  starts_at: string;
  metadata: unknown;
}

export function meetingCandidates(rows: ScheduledMeetingRow[]): ReminderCandidate[] {
  return rows
    .filter((row) => row.starts_at)
    .map((row) => ({
      source: "meeting",
      id: row.id,
      title: row.title || "Untitled meeting",
      startsAt: new Date(row.starts_at!),
      variant: "plain",
      meetingUrl: null,
      leadMin: PLAIN_LEAD_MIN,
    }));
}

/**
 * The calendar's `safeMeetingUrl`: an event's safe meeting link, or null. Handed in by the
 * scan, which loads the calendar area only once a user is signed in.
 */
export type MeetingLinkOf = (metadata: unknown) => string | null;

export function eventCandidates(rows: UpcomingEventRow[], safeMeetingUrl: MeetingLinkOf): ReminderCandidate[] {
  const candidates: ReminderCandidate[] = [];
  for (const row of rows) {
    const meetingUrl = safeMeetingUrl(row.metadata);
    const base = { source: "event" as const, id: row.id, title: row.title ?? "", startsAt: new Date(row.starts_at) };
    if (meetingUrl) candidates.push({ ...base, variant: "video", meetingUrl, leadMin: VIDEO_LEAD_MIN });
    else if (looksLikeMeetingTitle(row.title, row.notes))
      candidates.push({ ...base, variant: "plain", meetingUrl: null, leadMin: PLAIN_LEAD_MIN });
  }
  return candidates;
}

/** Whole minutes until the start, never below 0. */
export function minutesUntil(startsAt: Date, now: Date): number {
  return Math.max(0, Math.round((startsAt.getTime() - now.getTime()) / MS_PER_MINUTE));
}

/** The minutes to show on the banner, or null while the start is further away than the lead. */
export function reminderDue(candidate: ReminderCandidate, now: Date): number | null {
  const minutes = minutesUntil(candidate.startsAt, now);
  return minutes > candidate.leadMin ? null : minutes;
}

export function notifiedKey(candidate: Pick<ReminderCandidate, "variant" | "source" | "id">): `velmor:notified:${string}` {
  return `velmor:notified:${candidate.variant}:${candidate.source}:${candidate.id}`;
}

export const HW_PROBE_VERSION = 1;
export const HW_PROBE_FRESH_MS = 30 * 24 * 60 * MS_PER_MINUTE;

/** True when a stored probe result is of this version and under 30 days old. */
export function isProbeFresh(stored: unknown, now: number): boolean {
  if (!stored || typeof stored !== "object") return false;
  const { probe_version, probed_at_unix_ms } = stored as { probe_version?: unknown; probed_at_unix_ms?: unknown };
  if (probe_version !== HW_PROBE_VERSION || typeof probed_at_unix_ms !== "number") return false;
  const age = now - probed_at_unix_ms;
  return age >= 0 && age < HW_PROBE_FRESH_MS;
}
