import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let calendar: typeof import("../../src/features/calendar/calendarBackend");
let BackendClient: typeof import("../../src/backend/client").BackendClient;
let EdgeNotConnectedError: typeof import("../../src/backend/providerErrors").EdgeNotConnectedError;

beforeAll(async () => {
  standIn = await useStandIn();
  calendar = await import("../../src/features/calendar/calendarBackend");
  ({ BackendClient } = await import("../../src/backend/client"));
  ({ EdgeNotConnectedError } = await import("../../src/backend/providerErrors"));
  // Loading the stores and the backend client is slow on a busy machine.
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [{ ...ADA }],
    tables: {
      external_calendar_connections_public: [
        { provider: "google", external_email: "ada@gmail.com", scopes: ["https://www.googleapis.com/auth/calendar.events"], connected_at: "2026-03-01T00:00:00Z" },
        { provider: "outlook", external_email: "ada@contoso.com", scopes: null, connected_at: "2026-04-01T00:00:00Z" },
        { provider: "outlook", external_email: null, scopes: [], connected_at: "2026-05-01T00:00:00Z" },
        { provider: "hubspot", external_email: "ada@acme.com", scopes: [], connected_at: "2026-06-01T00:00:00Z" },
      ],
    },
  });
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
});

describe("connected calendars", () => {
  it("lists Google and Outlook connections with an address, newest first", async () => {
    const connections = await calendar.listCalendarConnections();
    expect(connections).toEqual([
      { provider: "outlook", email: "ada@contoso.com", scopes: [], connected_at: "2026-04-01T00:00:00Z" },
      { provider: "google", email: "ada@gmail.com", scopes: ["https://www.googleapis.com/auth/calendar.events"], connected_at: "2026-03-01T00:00:00Z" },
    ]);
    expect(connections.map(calendar.canWriteCalendar)).toEqual([false, true]);
    expect(calendar.canWriteCalendar({ provider: "outlook", scopes: ["Calendars.ReadWrite"] })).toBe(true);
    expect(calendar.canWriteCalendar({ provider: "outlook", scopes: ["Calendars.ReadWrite.Shared"] })).toBe(false);
  });

  it("fails with the step and the cause when the list cannot be read, never answering no connections", async () => {
    standIn.db.failTable("external_calendar_connections_public", { code: "42501", message: "permission denied" });
    await expect(calendar.listCalendarConnections()).rejects.toThrow("Couldn't load your connected accounts: permission denied");
  });

  it("creates an event in the chosen provider and reads a reconnect request apart from other failures", async () => {
    const bodies: unknown[] = [];
    standIn.scriptFunction("gcal-create-event", (call) => {
      bodies.push(call.body);
      return { json: { html_link: "https://calendar.google.com/e/1", google_event_id: "g1" } };
    });
    const input = {
      title: "Follow-up",
      startsAt: new Date("2026-05-01T15:00:00Z"),
      endsAt: new Date("2026-05-01T15:30:00Z"),
      notes: null,
      attendees: ["bob@example.com"],
      meetingId: "m1",
      sendInvites: true,
    };
    expect(await calendar.createExternalEvent("google", input)).toEqual({ htmlLink: "https://calendar.google.com/e/1", externalEventId: "g1" });
    expect(bodies).toEqual([
      { title: "Follow-up", starts_at: "2026-05-01T15:00:00.000Z", ends_at: "2026-05-01T15:30:00.000Z", notes: null, attendees: ["bob@example.com"], meeting_id: "m1", send_invites: true },
    ]);
    standIn.scriptFunction("outlook-create-event", { status: 412, json: { error: { code: "precondition_failed", message: "reconnect Outlook" } } });
    await expect(calendar.createExternalEvent("outlook", input)).rejects.toBeInstanceOf(EdgeNotConnectedError);
    standIn.scriptFunction("outlook-create-event", { status: 500, json: { error: { message: "Graph is down" } } });
    await expect(calendar.createExternalEvent("outlook", input)).rejects.toThrow("Graph is down");
  });
});

describe("sync and meeting prep", () => {
  it("fails a sync without an answer", async () => {
    standIn.scriptFunction("calendar-sync", { json: { synced: 3 } });
    await expect(calendar.syncCalendars()).resolves.toEqual({ synced: 3 });
    standIn.scriptFunction("calendar-sync", { status: 500, json: { error: "boom" } });
    await expect(calendar.syncCalendars()).rejects.toThrow();
  });

  it("normalises the brief and asks for a fresh one only when refreshing", async () => {
    const bodies: unknown[] = [];
    standIn.scriptFunction("meeting-prep", (call) => {
      bodies.push(call.body);
      return { json: { brief: { headline: "Renewal talk", people: [{ name: "Bob", email: "b@x.com", known: "yes" }], sections: [{ title: "History", bullets: ["Met twice", 3] }] }, cached: "true" } };
    });
    expect(await calendar.fetchMeetingPrep("e1")).toEqual({
      brief: { headline: "Renewal talk", people: [{ name: "Bob", email: "b@x.com", known: false }], sections: [{ title: "History", bullets: ["Met twice"] }] },
      known_count: 0,
      generated_at: "",
      cached: false,
    });
    await calendar.fetchMeetingPrep("e1", true);
    expect(bodies).toEqual([{ calendar_event_id: "e1" }, { calendar_event_id: "e1", force: true }]);
    standIn.scriptFunction("meeting-prep", { status: 400, json: { error: { message: "No attendees on this event" } } });
    await expect(calendar.fetchMeetingPrep("e1")).rejects.toThrow("No attendees on this event");
  });
});
