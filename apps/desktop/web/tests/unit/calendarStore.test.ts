import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

type CalendarModule = typeof import("../../src/features/calendar/calendarStore");
type ToastModule = typeof import("../../src/stores/toastStore");

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const HOUR = 3_600_000;

let standIn: BackendStandIn;
let calendar: CalendarModule;
let toasts: ToastModule;
const now = Date.now();
const iso = (offsetHours: number) => new Date(now + offsetHours * HOUR).toISOString();

function row(id: string, startHours: number, extra: Record<string, unknown> = {}) {
  return {
    id,
    owner_id: ADA.id,
    title: id,
    notes: null,
    starts_at: iso(startHours),
    ends_at: iso(startHours + 1),
    source: "google",
    sync_state: "synced",
    metadata: {},
    deleted_at: null,
    ...extra,
  };
}

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 300 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(condition()).toBe(true);
}

const titles = () => calendar.useCalendarStore.getState().events.map((event) => event.title);
const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => `${toast.title}: ${toast.description}`);

beforeAll(async () => {
  standIn = await useStandIn();
  calendar = await import("../../src/features/calendar/calendarStore");
  toasts = await import("../../src/stores/toastStore");
  ({ BackendClient } = await import("../../src/backend/client"));
  // Loading the stores and the backend client is slow on a busy machine.
}, 60_000);

let BackendClient: typeof import("../../src/backend/client").BackendClient;

beforeEach(async () => {
  standIn.reset({
    users: [{ ...ADA }],
    ownerColumns: { calendar_events: "owner_id" },
    defaults: { calendar_events: { id: "$uuid", deleted_at: null } },
    tables: {
      calendar_events: [
        row("later", 5),
        row("soon", 1, { metadata: { meeting_url: "https://user:pw@zoom.us/j/1" } }),
        row("gone", 2, { deleted_at: iso(-1) }),
        row("long ago", -24 * 31),
        row("far ahead", 24 * 91),
        row("someone else's", 3, { owner_id: "other" }),
      ],
    },
  });
  // Resetting the stand-in forgets its sessions.
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  calendar.useCalendarStore.getState().clear();
  toasts.useToastStore.getState().clear();
});

describe("CalendarStore", () => {
  it("loads the user's live events from 30 days back to 90 ahead, by start, dropping unusable links", async () => {
    await calendar.useCalendarStore.getState().load();
    expect(titles()).toEqual(["soon", "later"]);
    expect(calendar.useCalendarStore.getState().events[0].meetingUrl).toBeNull();
  });

  it("keeps the list sorted by start when a realtime update moves an event", async () => {
    await calendar.useCalendarStore.getState().load();
    const unsubscribe = calendar.useCalendarStore.getState().subscribe();
    try {
      await new Promise((resolve) => setTimeout(resolve, 300)); // the channel joins
      standIn.db.update("calendar_events", { kind: "service" }, (r) => r.id === "later", { starts_at: iso(0.5), ends_at: iso(0.75) });
      await until(() => titles()[0] === "later");
      expect(titles()).toEqual(["later", "soon"]);
      standIn.db.update("calendar_events", { kind: "service" }, (r) => r.id === "soon", { deleted_at: iso(0) });
      await until(() => titles().length === 1);
    } finally {
      unsubscribe();
    }
  });

  it("lists an event once when its realtime insert arrives before addEvent returns", async () => {
    await calendar.useCalendarStore.getState().load();
    const unsubscribe = calendar.useCalendarStore.getState().subscribe();
    try {
      await new Promise((resolve) => setTimeout(resolve, 300));
      const event = await calendar.useCalendarStore.getState().addEvent({
        title: "Planning",
        startsAt: new Date(now + 3 * HOUR),
        endsAt: new Date(now + 4 * HOUR),
      });
      await new Promise((resolve) => setTimeout(resolve, 200));
      expect(titles()).toEqual(["soon", "Planning", "later"]);
      const stored = standIn.db.rows("calendar_events").find((r) => r.id === event.id);
      expect(stored).toMatchObject({ source: "velmor", sync_state: "local_only", owner_id: ADA.id, metadata: {} });
    } finally {
      unsubscribe();
    }
  });

  it("refuses spans that end before they start, in add and in update", async () => {
    await calendar.useCalendarStore.getState().load();
    const start = new Date(now + HOUR);
    await expect(calendar.useCalendarStore.getState().addEvent({ title: "x", startsAt: start, endsAt: start })).rejects.toThrow(
      "End time must be after start time",
    );
    const saved = await calendar.useCalendarStore.getState().updateEvent("soon", { endsAt: new Date(now) });
    expect(saved).toBe(false);
    expect(titles()).toEqual(["soon", "later"]);
    expect(toastTitles()).toEqual(["Invalid event: End time must be after start time", "Invalid event: End time must be after start time"]);
  });

  it("updates optimistically, re-sorted, writing only the given fields", async () => {
    await calendar.useCalendarStore.getState().load();
    const saved = await calendar.useCalendarStore.getState().updateEvent("later", { title: "Moved", startsAt: new Date(now) });
    expect(saved).toBe(true);
    expect(titles()).toEqual(["Moved", "soon"]);
    const stored = standIn.db.rows("calendar_events").find((r) => r.id === "later");
    expect(stored).toMatchObject({ title: "Moved", starts_at: new Date(now).toISOString(), ends_at: iso(6), sync_state: "synced" });
  });

  it("soft-deletes and finds overlaps half-open", async () => {
    await calendar.useCalendarStore.getState().load();
    const soon = calendar.useCalendarStore.getState().events[0];
    const overlapping = (start: Date, end: Date) =>
      calendar.useCalendarStore.getState().eventsOverlapping(start, end).map((event) => event.id);
    expect(overlapping(soon.endsAt, new Date(soon.endsAt.getTime() + HOUR))).toEqual([]);
    expect(overlapping(new Date(soon.endsAt.getTime() - 1), new Date(soon.endsAt.getTime() + HOUR))).toEqual(["soon"]);
    await calendar.useCalendarStore.getState().deleteEvent("soon");
    expect(titles()).toEqual(["later"]);
    expect(standIn.db.rows("calendar_events").find((r) => r.id === "soon")?.deleted_at).toBeTruthy();
  });
});
