// The start and end an event dialog saves, from its date and time fields.
import { addDays, atMinutes, dayDifference, MS_PER_MINUTE } from "../../lib/dates";

export const DEFAULT_EVENT_MINUTES = 30;

/** "HH:MM" of a date's local time. */
export function timeField(date: Date): string {
  return `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;
}

export function parseTimeField(text: string): number | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const [hours, minutes] = [Number(match[1]), Number(match[2])];
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

export interface SpanFields {
  date: Date;
  start: string;
  end: string;
}

/**
 * Start = the date at the start time; end = the date at the end time when that is later,
 * else 30 minutes after the start. When editing, an event whose times were left alone keeps
 * its own span (overnight, all-day and multi-day events included), moved by whole days if
 * only its date changed.
 */
export function spanFromFields(
  fields: SpanFields,
  original?: { fields: SpanFields; start: Date; end: Date },
): { start: Date; end: Date } | null {
  if (original && fields.start === original.fields.start && fields.end === original.fields.end) {
    const shift = dayDifference(fields.date, original.fields.date);
    return { start: addDays(original.start, shift), end: addDays(original.end, shift) };
  }
  const startMinutes = parseTimeField(fields.start);
  if (startMinutes === null) return null;
  const start = atMinutes(fields.date, startMinutes);
  const endMinutes = parseTimeField(fields.end);
  const end = endMinutes === null ? null : atMinutes(fields.date, endMinutes);
  return { start, end: end && end > start ? end : new Date(start.getTime() + DEFAULT_EVENT_MINUTES * MS_PER_MINUTE) };
}
