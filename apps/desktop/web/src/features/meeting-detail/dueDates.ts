// Due dates of action items and the default times of the blocks and meetings made from them.
// Every decision is taken in local time: the pickers answer local times, and a user reads
// "09:00" as nine on their own clock.
import { atHour } from "../../lib/dates";

const MINUTE_MS = 60_000;

/** True when the date carries a time of day on the local clock (local midnight is a bare date). */
export function hasTimeOfDay(date: Date): boolean {
  return date.getHours() !== 0 || date.getMinutes() !== 0;
}

/**
 * A stored due date as the interface keeps it. The backend writes a bare date either as
 * "YYYY-MM-DD" or as midnight UTC; both mean that calendar day, so they become local
 * midnight of it (read as UTC they would land a day early west of Greenwich).
 */
export function parseDueAt(value: string | null | undefined): Date | null {
  if (!value) return null;
  const bare = /^(\d{4})-(\d{2})-(\d{2})(?:T00:00(?::00(?:\.0+)?)?(?:Z|[+-]00:?00))?$/.exec(value);
  if (bare) return new Date(Number(bare[1]), Number(bare[2]) - 1, Number(bare[3]));
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The stored form: a timed date as its instant, a bare date as midnight UTC of its local day. */
export function dueAtToIso(date: Date | null): string | null {
  if (!date) return null;
  if (hasTimeOfDay(date)) return date.toISOString();
  return new Date(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate())).toISOString();
}

/** 09:00 local on the due date, or on the day after `now` when there is none. */
export function defaultCalendarSlot(dueAt: Date | null, now: Date = new Date()): Date {
  if (dueAt) return atHour(dueAt, 9);
  const tomorrow = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return atHour(tomorrow, 9);
}

/** 09:00:00 local on the next weekday, starting from tomorrow. */
export function nextWeekdayNineAm(now: Date = new Date()): Date {
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  while (day.getDay() === 0 || day.getDay() === 6) day.setDate(day.getDate() + 1);
  return atHour(day, 9);
}

export function addMinutes(date: Date, minutes: number): Date {
  return new Date(date.getTime() + minutes * MINUTE_MS);
}

const two = (n: number) => String(n).padStart(2, "0");

/** The value of a local date-time input: "YYYY-MM-DDTHH:MM". */
export function toDateTimeLocalValue(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, "0")}-${two(date.getMonth() + 1)}-${two(date.getDate())}T${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** A local date-time input's value as a date, or null when it is not one. */
export function fromDateTimeLocalValue(value: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(value);
  if (!match) return null;
  const [, y, mo, d, h, mi] = match.map(Number);
  const date = new Date(y, mo - 1, d, h, mi);
  return Number.isNaN(date.getTime()) ? null : date;
}
