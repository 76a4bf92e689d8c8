import { useDeepLinks } from "../../features/auth/useDeepLinks";
import { useCalendarSession } from "../../features/calendar";
import { useReminderJobs } from "../../features/reminders";
import { useTaskSession } from "../../features/tasks";
import { useFirstHideNotice } from "./useFirstHideNotice";
import { useOpenMeetingNavigation } from "./useOpenMeetingNavigation";

/**
 * The start-up work that belongs to the application, not to each window: every window
 * loads the same interface, and running this in the companion windows too would repeat
 * timers and notices and let a companion window navigate itself to a meeting page.
 * Rendered in the main window only.
 */
export function MainWindowEffects() {
  useDeepLinks();
  useOpenMeetingNavigation();
  useFirstHideNotice();
  useTaskSession();
  useCalendarSession();
  useReminderJobs();
  return null;
}
