import { useMemo } from "react";
import { useMeetingStore } from "../meetings";
import { buildCalendarItems } from "./calendarItems";
import { useCalendarStore } from "./calendarStore";
import type { CalendarSourceKey } from "./types";

/** The calendar's items over both stores, with counts per source and the visible ones. */
export function useCalendarItems(visibleSources: Set<CalendarSourceKey>) {
  const events = useCalendarStore((state) => state.events);
  const meetings = useMeetingStore((state) => state.meetings);
  const { items, counts } = useMemo(() => buildCalendarItems(events, meetings), [events, meetings]);
  const visible = useMemo(
    () => items.filter((item) => visibleSources.has(item.sourceKey as CalendarSourceKey)),
    [items, visibleSources],
  );
  return { items, visible, counts };
}
