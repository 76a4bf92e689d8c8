// The work the main window does for the signed-in user and once per page load. A feature
// plugs in with one entry, loaded from its index:
//   () => import("../features/tasks").then((tasks) => tasks.taskLifecycle),
// The runners are in startup/: they never let one feature's failure stop the others.
import type { StartupWork, UserScopedWork } from "../lib/userWork";

export type { Cleanup, StartupContext, StartupWork, UserScopedWork } from "../lib/userWork";

type Load<T> = () => Promise<T>;

export const userScopedWork: Load<UserScopedWork>[] = [
  // Teams: WorkspaceStore reset + forced load; the active workspace scopes meetings, accounts and documents
  () => import("./workspaceScope").then((scope) => scope.workspaceScopeWork),

  // Meetings: loadMeetings
  () => import("./meetingLifecycle").then((meetings) => meetings.meetingLifecycle),

  // New recordings: a request no launcher took yet (the dialog, a quick start) is not carried to the next user
  () => import("../features/recording").then((recording) => recording.newRecordingLifecycle),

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

  // E-mail: the composer's draft is closed and emptied (it was the previous user's)
  () =>
    import("../features/email").then(({ useEmailDraftStore }) => ({
      clear: () => useEmailDraftStore.setState({ open: false, to: "", subject: "", body: "", source: undefined, meetingId: undefined }),
    })),

  // Tours: a running tour ends without being marked seen (it was the previous user's)
  () =>
    import("../features/tours").then(({ useTourStore }) => ({
      clear: () => useTourStore.setState({ activeTour: null, stepIndex: 0, userId: null }),
    })),

  // Connected accounts: IntegrationStore load, shared with the assistance surfaces
  () => import("./integrationWork").then((integrations) => integrations.integrationLifecycle),
];

export const startupWork: Load<StartupWork>[] = [
  // Sign-out: the running recording is ended (asked first) and the companion windows close before the session ends
  () => import("./signOutSequence").then((signOut) => signOut.signOutSequenceWork),

  // Upkeep: installCrashReporting (in every window: AppRoot), startUpdateChecks
  () => import("../features/updates").then((updates) => ({ start: updates.startUpdateChecks })),

  // Reminders: startReminderScan, startMicOnWatch, takePendingMeetingNav + resumeMicOnPrompt at mount and on focus
  () => import("../features/reminders").then((reminders) => reminders.reminderStartup),

  // Meetings: "meeting_action" (quickStart of NewRecordingStore; opening the link with openMeetingLink)
  () => import("./meetingActions").then((actions) => actions.meetingActionWork),
];

/**
 * Once per page load, when the signed-in surfaces are first wanted (a user signs in, or the
 * palette is asked for): a signed-out window shows only the account pages and does without
 * them.
 */
export const signedInWork: Load<StartupWork>[] = [
  // Every runtime seam between the areas (header, palette, Ask drawer, account cards, workspace scope)
  () => import("./seams").then((seams) => seams.seamWork),
];
