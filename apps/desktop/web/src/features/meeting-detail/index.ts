// The review page of a finished meeting and the helpers other areas use.
export { MeetingDetailPage, type MeetingDetailPageProps } from "./MeetingDetailPage";
export type { MeetingDetailServices, MeetingDetailSlots, DetailMeeting, EmailComposerRequest } from "./services";
export { ScheduleFollowUpDialog, parseAttendees } from "./ScheduleFollowUpDialog";
export { buildFollowUpText } from "./followUp";
export { resolveRecipientEmail } from "./recipients";
export { hasTimeOfDay, defaultCalendarSlot, nextWeekdayNineAm, toDateTimeLocalValue, parseDueAt } from "./dueDates";
export { normalizeCitations } from "./research";
