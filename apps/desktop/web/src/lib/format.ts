// Date, time and name formatters shared by the pages.
import { dayDifference, relativeDayLabel } from "./dates";

// Kept here too for the pages that already import them from this module.
export { dayDifference, relativeDayLabel };

/** Whole seconds of `ms` as "h:mm:ss" from one hour on, else "m:ss". */
export function formatClock(ms: number): string {
  const totalSeconds = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(totalSeconds / 3600);
  const minutes = Math.floor((totalSeconds % 3600) / 60);
  const seconds = totalSeconds % 60;
  const ss = String(seconds).padStart(2, "0");
  if (hours > 0) return `${hours}:${String(minutes).padStart(2, "0")}:${ss}`;
  return `${minutes}:${ss}`;
}

/** Local time of day in the user's locale, numeric hour and two-digit minute. */
export function formatTime(date: Date): string {
  return date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
}


/**
 * Up to two upper-case initials from the first two words of the name, else the first two
 * characters of the e-mail, else "?".
 */
export function initialsOf(name?: string | null, email?: string | null): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  const fromName = words
    .slice(0, 2)
    .map((word) => word.charAt(0))
    .join("")
    .toUpperCase();
  if (fromName) return fromName;
  if (email === undefined) return "?";
  const fromEmail = (email ?? "").trim().slice(0, 2).toUpperCase();
  return fromEmail || "?";
}
