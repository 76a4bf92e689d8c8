// The user's calendar events from the backend, kept live by a realtime channel. The rows
// are kept as the backend has them; `events` is their mapped form, ordered by start.
import { create } from "zustand";
import { addDays } from "../../lib/dates";
import { liveRows } from "../../stores/liveRows";
import { settingMapped, signedInLifecycle, signedInUserId } from "../../stores/signedInRows";
import { Toasts } from "../../stores/toastStore";
import { calendarEventFromRow, type CalendarEvent, type CalendarEventRow } from "./types";

const TABLE = "calendar_events";
const PAST_DAYS = 30;
const FUTURE_DAYS = 90;
const MAX_ROWS = 2000;
const INVALID_SPAN = "End time must be after start time";

export interface NewCalendarEvent {
  title: string;
  notes?: string | null;
  startsAt: Date;
  endsAt: Date;
  sourceMeetingId?: string;
  sourceActionItemId?: string;
}

export type CalendarEventPatch = Partial<Pick<CalendarEvent, "title" | "notes" | "startsAt" | "endsAt">>;

type StoredRow = CalendarEventRow & Record<string, unknown>;

interface CalendarState {
  /** The backend rows behind `events`. */
  rows: StoredRow[];
  events: CalendarEvent[];
  isLoading: boolean;
  lastError: string | null;
  /** A load answered the rows shown (false from the start and after a clear). */
  loaded: boolean;
  load: () => Promise<void>;
  subscribe: () => () => void;
  clear: () => void;
  addEvent: (input: NewCalendarEvent) => Promise<CalendarEvent>;
  /** Never rejects; answers whether the change was saved. */
  updateEvent: (id: string, patch: CalendarEventPatch) => Promise<boolean>;
  deleteEvent: (id: string) => Promise<void>;
  eventsOverlapping: (start: Date, end: Date) => CalendarEvent[];
}

const startTime = (row: StoredRow) => new Date(row.starts_at).getTime();

export const useCalendarStore = create<CalendarState>((set, get) => {
  // Every change of the rows also renews their mapped form.
  const setRows = settingMapped<CalendarState, StoredRow, CalendarEvent>(set, "rows", "events", calendarEventFromRow);
  const rows = liveRows<CalendarState, StoredRow, "rows">(setRows, get, {
    key: "rows",
    table: TABLE,
    noun: "events",
    scopeColumn: "owner_id",
    refine: (query) => {
      const now = new Date();
      return query
        .is("deleted_at", null)
        .gte("starts_at", addDays(now, -PAST_DAYS).toISOString())
        .lte("starts_at", addDays(now, FUTURE_DAYS).toISOString())
        .order("id", { ascending: true });
    },
    // More events than one request answers: read page by page on the id, which no change
    // moves (an event moved between two pages would be skipped or read twice), then the
    // soonest up to the bound are kept.
    pages: { firstInOrder: MAX_ROWS },
    // Kept by start through every change, realtime ones included: the dashboard lists "the
    // first five by start".
    compare: (a, b) => startTime(a) - startTime(b),
    keep: (row) => !row.deleted_at,
  });

  return {
    rows: [],
    events: [],
    isLoading: false,
    lastError: null,
    loaded: false,

    ...signedInLifecycle(rows, set),

    addEvent: async (input) => {
      const userId = await signedInUserId();
      if (!userId) {
        Toasts.error("Couldn't add event", "Not signed in");
        throw new Error("Not signed in");
      }
      if (input.endsAt.getTime() <= input.startsAt.getTime()) {
        Toasts.error("Invalid event", INVALID_SPAN);
        throw new Error(INVALID_SPAN);
      }
      // The helper recognises the realtime echo of this insert by the id it sends along.
      const stored = await rows.insert(
        {
          owner_id: userId,
          title: input.title,
          notes: input.notes ?? null,
          starts_at: input.startsAt.toISOString(),
          ends_at: input.endsAt.toISOString(),
          source: "velmor",
          sync_state: "local_only",
          source_meeting_id: input.sourceMeetingId ?? null,
          source_action_item_id: input.sourceActionItemId ?? null,
          metadata: {},
        },
        "Couldn't add event",
      );
      return calendarEventFromRow(stored);
    },

    updateEvent: async (id, patch) => {
      const old = get().events.find((event) => event.id === id);
      if (!old) return false;
      const merged = { ...old, ...patch };
      if (merged.endsAt.getTime() <= merged.startsAt.getTime()) {
        Toasts.error("Invalid event", INVALID_SPAN);
        return false;
      }
      const columns: Partial<StoredRow> = {};
      if ("title" in patch) columns.title = patch.title ?? "";
      if ("notes" in patch) columns.notes = patch.notes ?? null;
      if (patch.startsAt) columns.starts_at = patch.startsAt.toISOString();
      if (patch.endsAt) columns.ends_at = patch.endsAt.toISOString();
      if (old.source === "velmor") columns.sync_state = "local_only";
      return rows.update(id, columns, "Couldn't update event");
    },

    deleteEvent: async (id) => {
      await rows.update(id, { deleted_at: new Date().toISOString() }, "Couldn't delete event");
    },

    eventsOverlapping: (start, end) =>
      get().events.filter((event) => event.endsAt.getTime() > start.getTime() && event.startsAt.getTime() < end.getTime()),
  };
});
