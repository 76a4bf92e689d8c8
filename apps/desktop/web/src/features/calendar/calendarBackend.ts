// Backend calls around the calendar: syncing connected calendars, the meeting-prep brief,
// the list of connected calendars and events created in them.
import { BackendClient } from "../../backend/client";
import { throwIfError } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import { readProviderError } from "../../backend/providerErrors";

/** Asks the backend to mirror the connected calendars now. */
export async function syncCalendars(): Promise<unknown> {
  const { data, error } = await BackendClient.functions.invoke("calendar-sync", { body: {} });
  if (error || data == null) throw new Error(error instanceof Error ? error.message : "calendar sync failed");
  return data;
}

export interface MeetingPrepBrief {
  headline: string;
  sections: { title: string; bullets: string[] }[];
  people: { name: string; email: string; known: boolean }[];
}

export interface MeetingPrep {
  brief: MeetingPrepBrief;
  known_count: number;
  generated_at: string;
  cached: boolean;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const list = (value: unknown) => (Array.isArray(value) ? value : []);

export function normaliseMeetingPrep(reply: unknown): MeetingPrep {
  const raw = (reply && typeof reply === "object" ? reply : {}) as Record<string, unknown>;
  const brief = (raw.brief && typeof raw.brief === "object" ? raw.brief : {}) as Record<string, unknown>;
  return {
    brief: {
      headline: text(brief.headline),
      sections: list(brief.sections).map((section: Record<string, unknown>) => ({
        title: text(section?.title),
        bullets: list(section?.bullets).filter((bullet): bullet is string => typeof bullet === "string"),
      })),
      people: list(brief.people).map((person: Record<string, unknown>) => ({
        name: text(person?.name),
        email: text(person?.email),
        known: person?.known === true,
      })),
    },
    known_count: typeof raw.known_count === "number" ? raw.known_count : 0,
    generated_at: text(raw.generated_at),
    cached: raw.cached === true,
  };
}

/** The brief of what is known about an upcoming event's people; `force` skips the cache. */
export async function fetchMeetingPrep(calendarEventId: string, force = false): Promise<MeetingPrep> {
  const body: Record<string, unknown> = { calendar_event_id: calendarEventId };
  if (force) body.force = true;
  const { data, error } = await BackendClient.functions.invoke("meeting-prep", { body });
  if (error) throw new Error((await parseFunctionError(error)).message);
  return normaliseMeetingPrep(data);
}

export type CalendarProvider = "google" | "outlook";

export interface CalendarConnection {
  provider: CalendarProvider;
  email: string;
  scopes: string[];
  connected_at: string;
}

/** The connected Google and Outlook calendars, newest first. A failed read throws: unknown is not none. */
export async function listCalendarConnections(): Promise<CalendarConnection[]> {
  const { data, error } = await BackendClient.from("external_calendar_connections_public")
    .select("provider, external_email, scopes, connected_at")
    .in("provider", ["google", "outlook"])
    .order("connected_at", { ascending: false });
  throwIfError(error, "Couldn't load your connected accounts");
  return ((data ?? []) as Record<string, unknown>[])
    .filter((row) => (row.provider === "google" || row.provider === "outlook") && typeof row.external_email === "string")
    .map((row) => ({
      provider: row.provider as CalendarProvider,
      email: row.external_email as string,
      scopes: Array.isArray(row.scopes) ? (row.scopes as string[]) : [],
      connected_at: String(row.connected_at ?? ""),
    }));
}

/** Whether the connection's grant lets us create events. */
export function canWriteCalendar(connection: Pick<CalendarConnection, "provider" | "scopes">): boolean {
  if (connection.provider === "google") return connection.scopes.some((scope) => scope.includes("calendar.events"));
  return connection.scopes.includes("Calendars.ReadWrite");
}

export interface ExternalEventInput {
  title: string;
  startsAt: Date;
  endsAt: Date;
  /** Absent (or undefined) leaves the field out of the request. */
  notes?: string | null;
  attendees?: string[];
  meetingId: string | null;
  sendInvites: boolean;
}

/** Creates an event in the connected Google or Outlook calendar. */
export async function createExternalEvent(
  provider: CalendarProvider,
  input: ExternalEventInput,
): Promise<{ htmlLink: string | null; externalEventId: string }> {
  const { data, error } = await BackendClient.functions.invoke(
    provider === "google" ? "gcal-create-event" : "outlook-create-event",
    {
      body: {
        title: input.title,
        starts_at: input.startsAt.toISOString(),
        ends_at: input.endsAt.toISOString(),
        notes: input.notes,
        attendees: input.attendees,
        meeting_id: input.meetingId,
        send_invites: input.sendInvites,
      },
    },
  );
  if (error) throw await readProviderError(error);
  const reply = (data ?? {}) as Record<string, unknown>;
  return {
    htmlLink: typeof reply.html_link === "string" ? reply.html_link : null,
    externalEventId: text(reply.google_event_id) || text(reply.outlook_event_id) || "",
  };
}
