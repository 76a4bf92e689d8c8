// What other areas may use of the calendar.
export { safeMeetingUrl, looksLikeOnlineMeeting, meetingLinkHostLabel } from "./meetingLinks";
export type { CalendarEvent, CalendarEventRow, CalendarItem } from "./types";
