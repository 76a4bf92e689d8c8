// Geometry of one day column of the time grid. The column is a fixed 24 × 48 px whatever
// the day's real length: positions follow the wall clock, so on a daylight-saving day the
// skipped or repeated hour simply has no place of its own.
import { isSameLocalDay, minutesOfDay, MINUTES_PER_DAY } from "./local";

export const HOUR_HEIGHT_PX = 48;
export const DAY_COLUMN_HEIGHT_PX = 24 * HOUR_HEIGHT_PX;
export const MIN_BLOCK_HEIGHT_PX = 22;
export const LANE_GAP_PX = 4;
export const SNAP_MINUTES = 15;
export const MAX_LANES = 4;
/** Where the grid scrolls when today is not shown: a little above 08:00. */
export const DEFAULT_SCROLL_TOP_PX = 8 * HOUR_HEIGHT_PX - 12;

export function minutesToPx(minutes: number): number {
  return (minutes / 60) * HOUR_HEIGHT_PX;
}

/** Top of a time in its day column. */
export function topPx(date: Date): number {
  return minutesToPx(minutesOfDay(date));
}

/** Height of a span already clipped to one day; an end on the next day counts as 24:00. */
export function spanHeightPx(start: Date, end: Date): number {
  const endMinutes = isSameLocalDay(start, end) ? minutesOfDay(end) : MINUTES_PER_DAY;
  return Math.max(MIN_BLOCK_HEIGHT_PX, minutesToPx(endMinutes - minutesOfDay(start)));
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Minutes of the day for a click `offsetPx` below the column top: nearest quarter hour, 00:00…23:45. */
export function snappedMinutesAt(offsetPx: number): number {
  const minutes = (offsetPx / HOUR_HEIGHT_PX) * 60;
  const snapped = Math.round(minutes / SNAP_MINUTES) * SNAP_MINUTES;
  return clamp(snapped, 0, MINUTES_PER_DAY - SNAP_MINUTES);
}

/** Scroll position of the grid: just above now when today is shown, else about 08:00. */
export function gridScrollTop(days: Date[], now: Date): number {
  if (days.some((day) => isSameLocalDay(day, now))) {
    return clamp(topPx(now) - 2 * HOUR_HEIGHT_PX, 0, DAY_COLUMN_HEIGHT_PX);
  }
  return DEFAULT_SCROLL_TOP_PX;
}
