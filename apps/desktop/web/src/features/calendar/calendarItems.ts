// Merging calendar events and recorded meetings into the items the calendar page draws.
import { isAllDaySpan, isSameLocalDay, MS_PER_MINUTE } from "../../lib/dates";
import type { CalendarEvent, CalendarItem, CalendarSourceKey } from "./types";

/** The fields of a meeting row the calendar reads. */
export interface CalendarMeeting {
  id: string;
  title: string | null;
  status: string;
  recording_started_at?: string | null;
  starts_at?: string | null;
  created_at?: string | null;
  duration_seconds?: number | null;
}

/** A recording absorbed into an event of the same name must start this close to it. */
export const ABSORB_WINDOW_MS = 300_000;
const DEFAULT_MEETING_MS = 30 * MS_PER_MINUTE;
/** Statuses of a recording that is still going on: always drawn on its own. */
const LIVE_STATUSES = new Set(["recording", "paused", "processing"]);

export const SOURCE_KEYS: CalendarSourceKey[] = ["recording", "velmor", "google", "outlook"];
export const SOURCE_LABELS: Record<CalendarSourceKey, string> = {
  recording: "Recordings",
  velmor: "Velmor",
  google: "Google",
  outlook: "Outlook",
};

export function meetingStart(meeting: CalendarMeeting): Date {
  return new Date(meeting.recording_started_at ?? meeting.starts_at ?? meeting.created_at ?? NaN);
}

function meetingEnd(meeting: CalendarMeeting, start: Date): Date {
  const seconds = meeting.duration_seconds ?? 0;
  if (meeting.status !== "recording" && seconds > 0) return new Date(start.getTime() + seconds * 1000);
  return new Date(start.getTime() + DEFAULT_MEETING_MS);
}

const sameTitle = (a: string | null, b: string | null) => (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

export interface CalendarItems {
  items: CalendarItem[];
  counts: Record<CalendarSourceKey, number>;
}

/** Every event and every recording not already shown by an event, with counts per source. */
export function buildCalendarItems(events: CalendarEvent[], meetings: CalendarMeeting[]): CalendarItems {
  const meetingsById = new Map(meetings.map((meeting) => [meeting.id, meeting]));
  const namedByEvent = new Set(events.map((event) => event.sourceMeetingId).filter(Boolean));

  const items: CalendarItem[] = events.map((event) => {
    const linked = event.sourceMeetingId ? meetingsById.get(event.sourceMeetingId) : undefined;
    return {
      key: `event:${event.id}`,
      kind: "event",
      title: event.title || "Untitled",
      start: event.startsAt,
      end: event.endsAt,
      allDay: isAllDaySpan(event.startsAt, event.endsAt),
      sourceKey: event.source,
      status: linked?.status,
      meetingId: linked?.id,
      eventId: event.id,
      meetingUrl: event.meetingUrl,
      syncState: event.syncState,
      notes: event.notes,
    };
  });

  const absorbing = new Set<string>();
  for (const meeting of meetings) {
    if (meeting.status === "discarded" || namedByEvent.has(meeting.id)) continue;
    const start = meetingStart(meeting);
    if (Number.isNaN(start.getTime())) continue;
    if (!LIVE_STATUSES.has(meeting.status)) {
      const absorber = events.find(
        (event) =>
          !absorbing.has(event.id) &&
          isSameLocalDay(event.startsAt, start) &&
          Math.abs(event.startsAt.getTime() - start.getTime()) <= ABSORB_WINDOW_MS &&
          sameTitle(event.title, meeting.title),
      );
      if (absorber) {
        absorbing.add(absorber.id);
        continue;
      }
    }
    items.push({
      key: `meeting:${meeting.id}`,
      kind: "meeting",
      title: meeting.title || "Untitled meeting",
      start,
      end: meetingEnd(meeting, start),
      allDay: false,
      sourceKey: "recording",
      status: meeting.status,
      meetingId: meeting.id,
    });
  }

  const counts = { recording: 0, velmor: 0, google: 0, outlook: 0 } as Record<CalendarSourceKey, number>;
  for (const item of items) {
    if (item.sourceKey in counts) counts[item.sourceKey as CalendarSourceKey] += 1;
  }
  return { items, counts };
}

/** Items overlapping the local day of `day`, by start. */
export function itemsOnDay(items: CalendarItem[], day: Date): CalendarItem[] {
  const dayStart = new Date(day.getFullYear(), day.getMonth(), day.getDate());
  const dayEnd = new Date(day.getFullYear(), day.getMonth(), day.getDate() + 1);
  return items
    .filter((item) => item.end > dayStart && item.start < dayEnd)
    .sort((a, b) => a.start.getTime() - b.start.getTime());
}
