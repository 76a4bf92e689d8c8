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
