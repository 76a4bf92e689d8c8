// The user's calendar events from the backend, kept live by a realtime channel.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { addDays } from "../../lib/dates";
import { Toasts } from "../../stores/toastStore";
import { calendarEventFromRow, sortByStart, type CalendarEvent, type CalendarEventRow } from "./types";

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

interface CalendarState {
  events: CalendarEvent[];
  isLoading: boolean;
  lastError: string | null;
  load: () => Promise<void>;
  subscribe: () => () => void;
  clear: () => void;
  addEvent: (input: NewCalendarEvent) => Promise<CalendarEvent>;
  /** Never rejects; answers whether the change was saved. */
  updateEvent: (id: string, patch: CalendarEventPatch) => Promise<boolean>;
  deleteEvent: (id: string) => Promise<void>;
  eventsOverlapping: (start: Date, end: Date) => CalendarEvent[];
}

async function signedInUserId(): Promise<string | null> {
  const { data } = await BackendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

let channel: RealtimeChannel | null = null;

function dropChannel(): void {
  if (channel) void BackendClient.removeChannel(channel);
  channel = null;
}

/** The list after one realtime change, still ordered by start. */
export function applyRealtimeChange(
  events: CalendarEvent[],
  change: { eventType: string; new?: Partial<CalendarEventRow> | null; old?: Partial<CalendarEventRow> | null },
): CalendarEvent[] {
  const row = change.new && Object.keys(change.new).length > 0 ? change.new : null;
  const id = row?.id ?? change.old?.id;
  if (!id) return events;
  if (change.eventType === "DELETE" || !row || row.deleted_at) return events.filter((event) => event.id !== id);
  const updated = calendarEventFromRow(row as CalendarEventRow);
  // A moved event must move in the list too: the dashboard reads "the first five by start".
  return sortByStart([...events.filter((event) => event.id !== id), updated]);
}

export const useCalendarStore = create<CalendarState>((set, get) => ({
  events: [],
  isLoading: false,
  lastError: null,

  load: async () => {
    const userId = await signedInUserId();
    if (!userId) {
      set({ events: [], isLoading: false });
      return;
    }
    set({ isLoading: true, lastError: null });
    const now = new Date();
    const { data, error } = await BackendClient.from(TABLE)
      .select("*")
      .eq("owner_id", userId)
      .is("deleted_at", null)
      .gte("starts_at", addDays(now, -PAST_DAYS).toISOString())
      .lte("starts_at", addDays(now, FUTURE_DAYS).toISOString())
      .order("starts_at", { ascending: true })
      .limit(MAX_ROWS);
    if (error) {
      set({ isLoading: false, lastError: error.message });
      return;
    }
    set({ events: sortByStart((data as CalendarEventRow[]).map(calendarEventFromRow)), isLoading: false });
  },

  subscribe: () => {
    dropChannel();
    let cancelled = false;
    void signedInUserId().then((userId) => {
      if (!userId || cancelled) return;
      const opened = BackendClient.channel(`${TABLE}:${userId}`)
        .on(
          "postgres_changes",
          { event: "*", schema: "public", table: TABLE, filter: `owner_id=eq.${userId}` },
          (payload) =>
            set((state) => ({
              events: applyRealtimeChange(state.events, {
                eventType: payload.eventType,
                new: payload.new as Partial<CalendarEventRow>,
                old: payload.old as Partial<CalendarEventRow>,
              }),
            })),
        )
        .subscribe();
      if (cancelled) void BackendClient.removeChannel(opened);
      else channel = opened;
    });
    return () => {
      cancelled = true;
      dropChannel();
    };
  },

  clear: () => {
    dropChannel();
    set({ events: [], isLoading: false, lastError: null });
  },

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
    const { data, error } = await BackendClient.from(TABLE)
      .insert({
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
      })
      .select("*")
      .single();
    if (error || !data) {
      const message = errorMessage(error, "Insert failed");
      Toasts.error("Couldn't add event", message);
      throw new Error(message);
    }
    const event = calendarEventFromRow(data as CalendarEventRow);
    // The realtime channel may have delivered the row already.
    set((state) =>
      state.events.some((existing) => existing.id === event.id) ? state : { events: sortByStart([...state.events, event]) },
    );
    return event;
  },

  updateEvent: async (id, patch) => {
    const old = get().events.find((event) => event.id === id);
    if (!old) return false;
    const merged: CalendarEvent = { ...old, ...patch };
    if (merged.endsAt.getTime() <= merged.startsAt.getTime()) {
      Toasts.error("Invalid event", INVALID_SPAN);
      return false;
    }
    set((state) => ({ events: sortByStart(state.events.map((event) => (event.id === id ? merged : event))) }));
    const columns: Record<string, unknown> = {};
    if ("title" in patch) columns.title = patch.title;
    if ("notes" in patch) columns.notes = patch.notes;
    if (patch.startsAt) columns.starts_at = patch.startsAt.toISOString();
    if (patch.endsAt) columns.ends_at = patch.endsAt.toISOString();
    if (old.source === "velmor") columns.sync_state = "local_only";
    const { error } = await BackendClient.from(TABLE).update(columns).eq("id", id);
    if (error) {
      Toasts.error("Couldn't update event", error.message);
      await get().load();
      return false;
    }
    return true;
  },

  deleteEvent: async (id) => {
    set((state) => ({ events: state.events.filter((event) => event.id !== id) }));
    const { error } = await BackendClient.from(TABLE).update({ deleted_at: new Date().toISOString() }).eq("id", id);
    if (error) {
      Toasts.error("Couldn't delete event", error.message);
      await get().load();
    }
  },

  eventsOverlapping: (start, end) =>
    get().events.filter((event) => event.endsAt.getTime() > start.getTime() && event.startsAt.getTime() < end.getTime()),
}));
