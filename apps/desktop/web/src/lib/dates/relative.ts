// How long ago something happened, as the team dashboard shows it.
import { relativeDayLabel } from "./labels";
import { MS_PER_MINUTE } from "./local";

/**
 * "just now" under a minute, "12m ago" under an hour, "3h ago" under six hours, then the
 * relative day ("Yesterday", "Monday", "Dec 3"); "" for an unreadable time.
 */
export function relativeAgo(value: string | number | Date | null | undefined, now: Date = new Date()): string {
  if (value === null || value === undefined || value === "") return "";
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return "";
  const minutes = Math.round((now.getTime() - date.getTime()) / MS_PER_MINUTE);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 6) return `${hours}h ago`;
  return relativeDayLabel(date, now);
}
