// What the detail page needs from other areas, handed in by the application layer, which
// composes the meetings, tasks and calendar areas (a feature never reaches into another's
// store by itself). The panels of other areas arrive the same way, as slots.
import type { ComponentType } from "react";
import type { AcceptPorts } from "./acceptItem";

export interface DetailMeeting {
  id: string;
  title: string | null;
  status: string;
  kind: string | null;
  owner_id: string | null;
  workspace_id?: string | null;
  recording_started_at?: string | null;
  starts_at?: string | null;
  created_at?: string | null;
  duration_seconds?: number | null;
  participants?: unknown;
  metadata?: Record<string, unknown> | null;
}

export type CalendarProvider = "google" | "outlook";

export interface CalendarConnectionLike {
  provider: CalendarProvider;
  email: string;
  scopes: string[];
}

export interface MeetingDetailServices {
  /** The meetings store: rename (rejects when the rename did not save), and put a changed record back. */
  renameMeeting: (id: string, title: string) => Promise<void>;
  upsertMeeting: (meeting: DetailMeeting) => void;
  /** The task store's `addTask` and the calendar store's `addEvent` / `eventsOverlapping`. */
  addTask: AcceptPorts["addTask"];
  addEvent: AcceptPorts["addEvent"];
  eventsOverlapping: AcceptPorts["eventsOverlapping"];
  /** The calendar area's external-calendar calls. */
  listCalendarConnections: () => Promise<CalendarConnectionLike[]>;
  canWriteCalendar: (connection: CalendarConnectionLike) => boolean;
  createExternalEvent: (
    provider: CalendarProvider,
    /** `notes` and `attendees` are left out when there are none. */
    input: { title: string; startsAt: Date; endsAt: Date; notes?: string; attendees?: string[]; meetingId: string | null; sendInvites: boolean },
  ) => Promise<{ htmlLink: string | null }>;
  /** True for the calendar area's "reconnect this account" error. */
  isNotConnectedError: (error: unknown) => boolean;
}

export interface EmailComposerRequest {
  to: string;
  subject: string;
  body: string;
  source: string;
  meetingId: string;
  actionItemId: string | null;
  /** Called when the composer reports the message sent. */
  onSent: () => void;
}

/** Panels and controls of other areas, each one filled by the application layer. */
export interface MeetingDetailSlots {
  /** Connected-accounts skills panel. */
  Skills: ComponentType<{ meetingId: string; summaryReady: boolean }>;
  /** Mentioned people and companies. */
  PeopleAndCompanies: ComponentType<{ meetingId: string }>;
  /** Documents filled from the meeting. */
  MeetingDocuments: ComponentType<{ meetingId: string; summaryReady: boolean }>;
  /** Who may see the meeting. */
  VisibilityToggle: ComponentType<{ meeting: DetailMeeting; editable: boolean }>;
  /** "Recorded by" for a viewer who is not the owner. */
  RecordedBy: ComponentType<{ meeting: DetailMeeting }>;
  /** The meeting ask box; its link to ask across more meetings opens the drawer. */
  AskBox: ComponentType<{ meetingId: string; onBroaden: () => void }>;
  /** The drawer to ask across the meeting, its account or every meeting. */
  AskDrawer: ComponentType<{ open: boolean; onOpenChange: (open: boolean) => void; meetingId: string; meetingTitle: string; initialScope: "everything" }>;
  /** Due-date picker of the tasks area (a day at 17:00 local). */
  DueDatePicker: ComponentType<{ value: Date | null; onChange: (value: Date | null) => void; placeholder?: string; size?: "default" | "sm" }>;
  /** Opens the e-mail composer. */
  openEmailComposer: (request: EmailComposerRequest) => void;
  /** The CRM panel. */
  Crm: ComponentType<{ meetingId: string; ready: boolean }>;
}
