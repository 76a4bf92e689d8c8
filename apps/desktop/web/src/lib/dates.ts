// Calendar-day helpers for date pickers.

export const WEEKDAY_INITIALS = ["S", "M", "T", "W", "T", "F", "S"] as const;

export function isSameLocalDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
  );
}

/** A copy of `date` at `hour`:00:00.000 local time. */
export function atHour(date: Date, hour = 17): Date {
  const copy = new Date(date);
  copy.setHours(hour, 0, 0, 0);
  return copy;
}

function validDate(value: string | number | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === "" || value === 0) return null;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The local date in the user's own format ("16/12/2026", "12/16/2026" …); "" when unknown. */
export function formatLocalDate(value: string | number | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString() : "";
}

/** Short month, day and year in the local zone ("Dec 16, 2026"); "" when unknown. */
export function formatShortDate(value: string | number | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }) : "";
}

/** Short month and day in the local zone ("Dec 16"); "" when unknown. */
export function formatMonthDay(value: string | number | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString(undefined, { month: "short", day: "numeric" }) : "";
}
