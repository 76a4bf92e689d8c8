// The work the main window does for the signed-in user and once per page load. A feature
// plugs in with one entry, loaded from its index:
//   () => import("../features/tasks").then((tasks) => tasks.taskLifecycle),
// The runners are in startup/: they never let one feature's failure stop the others.
import type { NavigateFunction } from "react-router";

export type Cleanup = () => void;

export interface StartupContext {
  navigate: NavigateFunction;
}

/** Work for one signed-in user: ends (cleanup) when the user changes or signs out. */
export interface UserScopedWork {
  /** Forgets what the store holds. Runs before every start and when no one is signed in. */
  clear?: () => void;
  /** Loads, subscribes and starts timers for the user; answers what ends them. */
  start?: (userId: string, context: StartupContext) => void | Cleanup | Promise<void | Cleanup>;
}

/** Work that runs once per page load in the main window, whoever is signed in. */
export interface StartupWork {
  start: (context: StartupContext) => void | Cleanup | Promise<void | Cleanup>;
}

type Load<T> = () => Promise<T>;

export const userScopedWork: Load<UserScopedWork>[] = [
  // Teams: WorkspaceStore reset + forced load; the active workspace scopes meetings, accounts and documents
  () => import("./workspaceScope").then((scope) => scope.workspaceScopeWork),

  // Meetings: loadMeetings
  () => import("./meetingRoutes").then((meetings) => meetings.meetingLifecycle),

  // Sharing: loadShares
  () => import("../features/sharing").then((sharing) => sharing.sharingLifecycle),

  // Tasks and calendar: TaskStore load + subscribe, CalendarStore load + subscribe, calendar sync every 15 minutes
  () => import("../features/tasks").then((tasks) => tasks.taskLifecycle),
  () => import("../features/calendar").then((calendar) => calendar.calendarLifecycle),

  // Notifications: load + subscribe
  () => import("../features/notifications").then((notifications) => notifications.notificationLifecycle),

  // Reminders and hardware: probeHardwareOnce, backfillEmbeddingsOnce
  () => import("../features/reminders").then((reminders) => reminders.reminderUserWork),

  // Documents: forgotten on a change of user; offered to the header search and the palette
  () => import("./documentLibrary").then((documents) => documents.documentLifecycle),

  // Knowledge: the prefetch (once per page load)
  () => import("../features/knowledge").then((knowledge) => knowledge.knowledgeLifecycle),

  // Assistance: the Ask conversation and the actions under review are forgotten (a streaming answer cut off)
  () => import("../features/assist").then((assist) => assist.assistLifecycle),

  // Connected accounts: IntegrationStore load, shared with the assistance surfaces
  () => import("./integrationWork").then((integrations) => integrations.integrationLifecycle),
];

export const startupWork: Load<StartupWork>[] = [
  // Upkeep: installCrashReporting (in every window: AppRoot), startUpdateChecks
  () => import("../features/updates").then((updates) => ({ start: updates.startUpdateChecks })),

  // Reminders: startReminderScan, startMicOnWatch, takePendingMeetingNav + resumeMicOnPrompt at mount and on focus
  () => import("../features/reminders").then((reminders) => reminders.reminderStartup),

  // Meetings: "meeting_action" (quickStart of NewRecordingStore; opening the link with openMeetingLink)
  () => import("./meetingRoutes").then((meetings) => meetings.meetingActionWork),
];
