import { safeMeetingUrl } from "./meetingLinks";

export type CalendarSource = "velmor" | "google" | "outlook";

/** A row of "calendar_events" as the interface reads it. */
export interface CalendarEventRow {
  id: string;
  owner_id?: string;
  title: string | null;
  notes: string | null;
  starts_at: string;
  ends_at: string;
  source: string;
  sync_state: string | null;
  external_id?: string | null;
  external_calendar_id?: string | null;
  source_meeting_id?: string | null;
  source_action_item_id?: string | null;
  metadata?: unknown;
  deleted_at?: string | null;
}

export interface CalendarEvent {
  id: string;
  title: string;
  notes: string | null;
  startsAt: Date;
  endsAt: Date;
  source: string;
  syncState: string | null;
  externalId?: string;
  externalCalendarId?: string;
  sourceMeetingId?: string;
  sourceActionItemId?: string;
  meetingUrl: string | null;
}

const present = (value: string | null | undefined) => (value == null ? undefined : value);

export function calendarEventFromRow(row: CalendarEventRow): CalendarEvent {
  return {
    id: row.id,
    title: row.title ?? "",
    notes: row.notes ?? null,
    startsAt: new Date(row.starts_at),
    endsAt: new Date(row.ends_at),
    source: row.source,
    syncState: row.sync_state ?? null,
    externalId: present(row.external_id),
    externalCalendarId: present(row.external_calendar_id),
    sourceMeetingId: present(row.source_meeting_id),
    sourceActionItemId: present(row.source_action_item_id),
    meetingUrl: safeMeetingUrl(row.metadata),
  };
}

export type CalendarSourceKey = CalendarSource | "recording";

/** What the calendar page draws: an event or a recorded meeting. */
export interface CalendarItem {
  key: string;
  kind: "event" | "meeting";
  title: string;
  start: Date;
  end: Date;
  allDay: boolean;
  sourceKey: string;
  status?: string;
  meetingId?: string;
  eventId?: string;
  meetingUrl?: string | null;
  syncState?: string | null;
  notes?: string | null;
}
