import { addDays } from "../../lib/dates";
import { looksLikeOnlineMeeting, type CalendarEvent } from "../calendar";

export const UPCOMING_DAYS = 7;
export const UPCOMING_LIMIT = 5;

/** Online meetings starting from now to exactly seven days ahead, the first five by start. */
export function upcomingMeetings(events: CalendarEvent[], now: Date = new Date()): CalendarEvent[] {
  const end = addDays(now, UPCOMING_DAYS);
  return events
    .filter((event) => event.startsAt >= now && event.startsAt <= end && looksLikeOnlineMeeting(event))
    .slice(0, UPCOMING_LIMIT);
}

/** Whole minutes of an event, at least one. */
export function eventMinutes(event: CalendarEvent): number {
  return Math.max(1, Math.round((event.endsAt.getTime() - event.startsAt.getTime()) / 60_000));
}
