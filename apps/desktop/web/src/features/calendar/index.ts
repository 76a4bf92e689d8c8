// What other areas may use of the calendar.
export { safeMeetingUrl, looksLikeOnlineMeeting, meetingLinkHostLabel, openMeetingLink } from "./meetingLinks";
export { useCalendarStore, type NewCalendarEvent, type CalendarEventPatch } from "./calendarStore";
export {
  syncCalendars,
  fetchMeetingPrep,
  listCalendarConnections,
  canWriteCalendar,
  createExternalEvent,
  type CalendarConnection,
  type MeetingPrep,
} from "./calendarBackend";
export type { CalendarEvent, CalendarEventRow, CalendarItem } from "./types";
export { MeetingPrepDialog } from "./MeetingPrepDialog";
export { useOpenAndRecord } from "./EventPopover";
export { SOURCE_LABELS } from "./calendarItems";
export { CalendarPage } from "./CalendarPage";
export { calendarLifecycle } from "./calendarLifecycle";
