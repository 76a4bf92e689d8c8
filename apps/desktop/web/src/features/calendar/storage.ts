// The calendar page's remembered view and visible sources.
import { readStored, writeStored } from "../../lib/storage";
import { SOURCE_KEYS } from "./calendarItems";
import type { CalendarSourceKey } from "./types";

export type CalendarView = "day" | "week" | "month";

export const VIEW_KEY = "velmor.calendar.view";
export const SOURCES_KEY = "velmor.calendar.sources";

export function parseCalendarView(stored: string | null): CalendarView {
  return stored === "day" || stored === "month" || stored === "week" ? stored : "week";
}

/** Visible sources from their stored JSON; anything unusable shows all four. */
export function parseCalendarSources(stored: string | null): Set<CalendarSourceKey> {
  const all = new Set(SOURCE_KEYS);
  if (!stored) return all;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return all;
  }
  if (!Array.isArray(parsed)) return all;
  const known = parsed.filter((key): key is CalendarSourceKey => SOURCE_KEYS.includes(key as CalendarSourceKey));
  return known.length > 0 ? new Set(known) : all;
}

export const readCalendarView = () => parseCalendarView(readStored(VIEW_KEY));
export const readCalendarSources = () => parseCalendarSources(readStored(SOURCES_KEY));
export const writeCalendarView = (view: CalendarView) => writeStored(VIEW_KEY, view);
export const writeCalendarSources = (sources: Set<CalendarSourceKey>) =>
  writeStored(SOURCES_KEY, JSON.stringify(SOURCE_KEYS.filter((key) => sources.has(key))));
