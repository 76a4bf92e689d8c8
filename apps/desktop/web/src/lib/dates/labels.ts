// Date labels of the date picker and the calendar headers, in the user's locale.
import { addDays, dayDifference } from "./local";

const short = (date: Date, options: Intl.DateTimeFormatOptions) => date.toLocaleDateString(undefined, options);

/**
 * Label of a picked date: "Today", "Tomorrow", the short weekday within a week either side,
 * else the short month and day, with the year outside the current year.
 */
export function dueDateLabel(date: Date, now: Date = new Date()): string {
  const days = dayDifference(date, now);
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  if (Math.abs(days) < 7) return short(date, { weekday: "short" });
  if (date.getFullYear() !== now.getFullYear()) return short(date, { month: "short", day: "numeric", year: "numeric" });
  return short(date, { month: "short", day: "numeric" });
}

/** "March 2026". */
export function monthTitle(date: Date): string {
  return short(date, { month: "long", year: "numeric" });
}

/** "Tuesday, March 10". */
export function dayTitle(date: Date): string {
  return short(date, { weekday: "long", month: "long", day: "numeric" });
}

/** The week from Sunday `first` to Saturday: "Mar 1 – 7, 2026", "Mar 29 – Apr 4, 2026", "Dec 27, 2026 – Jan 2, 2027". */
export function weekRangeTitle(first: Date): string {
  const last = addDays(first, 6);
  const monthDay = (date: Date) => short(date, { month: "short", day: "numeric" });
  if (first.getFullYear() !== last.getFullYear()) {
    return `${monthDay(first)}, ${first.getFullYear()} – ${monthDay(last)}, ${last.getFullYear()}`;
  }
  if (first.getMonth() === last.getMonth()) return `${monthDay(first)} – ${last.getDate()}, ${last.getFullYear()}`;
  return `${monthDay(first)} – ${monthDay(last)}, ${last.getFullYear()}`;
}

/** "Today", "Tomorrow", "Yesterday", a weekday within the coming week, else "Mon D". */
export function relativeDayLabel(date: Date, now: Date = new Date()): string {
  const days = dayDifference(date, now);
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  if (days === -1) return "Yesterday";
  if (days >= 2 && days <= 6) return date.toLocaleDateString(undefined, { weekday: "long" });
  return date.toLocaleDateString(undefined, { month: "short", day: "numeric" });
}
