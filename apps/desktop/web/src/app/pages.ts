// Which component each route shows: a lazily loaded export of a feature's index (or of an
// app route that composes it), one line each:
//   tasks: lazyPage(() => import("../features/tasks"), "TasksPage"),
// The routes themselves (paths, guards, redirects) live in routes.tsx.
import { lazyPage, type GateSlot, type PageSlot } from "./lazyPage";

export const pages = {
  // Meetings, live recording and the companion windows
  floatingPill: lazyPage(() => import("../features/companion").then((c) => c.loadPillPage()), "FloatingPillPage"),
  meetingBanner: lazyPage(() => import("../features/companion").then((c) => c.loadMeetingBannerPage()), "MeetingBannerPage"),
  copilotPopout: lazyPage(() => import("./meetingRoutes"), "CopilotPopoutRoute"),
  meetings: lazyPage(() => import("./meetingRoutes"), "MeetingsRoute"),
  /** meeting/:id, the dispatcher that picks the live, processing, detail or missing page. */
  meeting: lazyPage(() => import("./meetingRoutes"), "MeetingRoute"),

  // After the meeting: transcript and sharing
  meetingTranscript: lazyPage(() => import("./sharingRoutes"), "TranscriptRoute"),
  shared: lazyPage(() => import("./sharingRoutes"), "SharedInboxRoute"),
  sharedMeeting: lazyPage(() => import("../features/sharing"), "SharedMeetingPage"),

  // Tasks, the home page and the calendar
  dashboard: lazyPage(() => import("./homeRoute"), "HomeRoute"),
  tasks: lazyPage(() => import("../features/tasks"), "TasksPage"),
  calendar: lazyPage(() => import("../features/calendar"), "CalendarPage"),

  // Knowledge: people, accounts, entities, insights and the user's context
  relationships: lazyPage(() => import("../features/knowledge"), "RelationshipsPage"),
  entity: lazyPage(() => import("../features/knowledge"), "EntityPage"),
  insights: lazyPage(() => import("../features/knowledge"), "InsightsPage"),
  knowledge: lazyPage(() => import("../features/knowledge"), "KnowledgePage"),
  profileContext: lazyPage(() => import("../features/knowledge"), "ProfileContextPage"),
  profileContextReview: lazyPage(() => import("../features/knowledge"), "ProfileContextReviewPage"),

  // Documents
  documents: lazyPage(() => import("../features/documents"), "DocumentsPage"),
  document: lazyPage(() => import("./documentRoutes"), "DocumentRoute"),

  // Connected accounts and skills
  extend: lazyPage(() => import("../features/integrations"), "AppsAndSkillsPage"),

  // Teams, onboarding, two-step verification and legal acceptance
  workspace: lazyPage(() => import("../features/workspaces").then((w) => w.loadWorkspaceViews()), "TeamDashboardPage"),
  workspacePeople: lazyPage(() => import("./workspaceRoutes"), "WorkspacePeopleRoute"),
  workspaceSettings: lazyPage(() => import("./workspaceRoutes"), "WorkspaceSettingsRoute"),
  invite: lazyPage(() => import("../features/workspaces").then((w) => w.loadWorkspaceViews()), "InviteAcceptPage"),
  onboarding: lazyPage(() => import("../features/onboarding"), "OnboardingPage"),
  legalAcceptance: lazyPage(() => import("../features/legal"), "LegalAcceptancePage"),
  mfaSetup: lazyPage(() => import("../features/mfa"), "MfaSetupPage"),
  mfaChallenge: lazyPage(() => import("../features/mfa"), "MfaChallengePage"),

  // Upkeep: settings, notifications and polls
  settings: lazyPage(() => import("./settingsRoute"), "SettingsRoute"),
  notifications: lazyPage(() => import("../features/notifications"), "NotificationsPage"),
  poll: lazyPage(() => import("../features/notifications"), "PollPage"),
} satisfies Record<string, PageSlot>;

/**
 * The two gates in front of the application's pages, in this order; each renders an
 * `<Outlet />` once the user may pass.
 */
export const gates = {
  twoStep: lazyPage(() => import("../features/mfa"), "MfaGate"),

  legal: lazyPage(() => import("../features/legal"), "LegalGate"),
} satisfies Record<string, GateSlot>;
