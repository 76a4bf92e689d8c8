// Calendar arithmetic in the user's local time. Days are added through the calendar
// (setDate), never as 24-hour steps, so a 23- or 25-hour day around a daylight-saving
// change is still one day.

export const MS_PER_MINUTE = 60_000;
export const MS_PER_HOUR = 60 * MS_PER_MINUTE;
export const MS_PER_DAY = 24 * MS_PER_HOUR;
export const MINUTES_PER_DAY = 24 * 60;

export const WEEKDAY_INITIALS = ["S", "M", "T", "W", "T", "F", "S"] as const;
export const WEEKDAY_SHORT_NAMES = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"] as const;

/** Local midnight that begins the day of `date`. */
export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The same wall-clock time `days` calendar days later (or earlier). */
export function addDays(date: Date, days: number): Date {
  const copy = new Date(date);
  copy.setDate(copy.getDate() + days);
  return copy;
}

/** Midnight of the Sunday on or before `date`. */
export function startOfWeek(date: Date): Date {
  const day = startOfDay(date);
  return addDays(day, -day.getDay());
}

/** Midnight of the first of the month of `date`. */
export function startOfMonth(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

/** Midnight of the first of the month `months` after that of `date`. */
export function addMonths(date: Date, months: number): Date {
  return new Date(date.getFullYear(), date.getMonth() + months, 1);
}

export function isSameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "year-monthIndex-date" without leading zeros, e.g. "2026-0-5" for 5 January 2026. */
export function dayKey(date: Date): string {
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
}

/** Wall-clock minutes since local midnight (0…1439). */
export function minutesOfDay(date: Date): number {
  return date.getHours() * 60 + date.getMinutes() + date.getSeconds() / 60 + date.getMilliseconds() / MS_PER_MINUTE;
}

/** True when the date lies exactly on a local midnight. */
export function isLocalMidnight(date: Date): boolean {
  return date.getHours() === 0 && date.getMinutes() === 0 && date.getSeconds() === 0 && date.getMilliseconds() === 0;
}

/**
 * Calendar days from the local midnight of `now` to that of `date`, rounded so that a
 * daylight-saving hour in between does not change the count.
 */
export function dayDifference(date: Date, now: Date = new Date()): number {
  return Math.round((startOfDay(date).getTime() - startOfDay(now).getTime()) / MS_PER_DAY);
}

/** A copy of `date` at `hour`:00:00.000 local time. */
export function atHour(date: Date, hour = 17): Date {
  const copy = new Date(date);
  copy.setHours(hour, 0, 0, 0);
  return copy;
}

/** A copy of `date` at the given local wall-clock minutes of its day. */
export function atMinutes(date: Date, minutes: number): Date {
  const copy = startOfDay(date);
  copy.setHours(Math.floor(minutes / 60), minutes % 60, 0, 0);
  return copy;
}

/** `count` consecutive days from the midnight of `first`. */
export function daysFrom(first: Date, count: number): Date[] {
  const start = startOfDay(first);
  return Array.from({ length: count }, (_, index) => addDays(start, index));
}

/** The 42 days of a month grid: six weeks from the Sunday on or before the first of the month. */
export function monthGridDays(month: Date): Date[] {
  return daysFrom(startOfWeek(startOfMonth(month)), 42);
}

/** The seven days of the week (Sunday to Saturday) that holds `date`. */
export function weekDays(date: Date): Date[] {
  return daysFrom(startOfWeek(date), 7);
}

/**
 * A span that reads as all-day: at least 23.5 hours, or from one local midnight to another.
 * Empty or reversed spans never are.
 */
export function isAllDaySpan(start: Date, end: Date): boolean {
  const length = end.getTime() - start.getTime();
  if (length <= 0) return false;
  if (length >= 23.5 * MS_PER_HOUR) return true;
  return isLocalMidnight(start) && isLocalMidnight(end);
}

/** The part of [start, end) that falls on the local day of `day`, or null when none does. */
export function clipToDay(
  start: Date,
  end: Date,
  day: Date,
): { start: Date; end: Date; clippedTop: boolean; clippedBottom: boolean } | null {
  const dayStart = startOfDay(day);
  const dayEnd = addDays(dayStart, 1);
  const clippedStart = start > dayStart ? start : dayStart;
  const clippedEnd = end < dayEnd ? end : dayEnd;
  if (clippedEnd.getTime() <= clippedStart.getTime()) return null;
  return { start: clippedStart, end: clippedEnd, clippedTop: start < dayStart, clippedBottom: end > dayEnd };
}
