import { ChevronLeft, ChevronRight } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import { addDays, addMonths, dayKey, isSameLocalDay, monthGridDays, monthTitle, startOfDay, startOfMonth, startOfWeek, WEEKDAY_INITIALS } from "../../lib/dates";
import { mergeClasses } from "../../lib/mergeClasses";
import { Button, Switch } from "../../ui";
import { SOURCE_KEYS, SOURCE_LABELS } from "./calendarItems";
import { SOURCE_DOTS } from "./itemStyle";
import type { CalendarView } from "./storage";
import type { CalendarItem, CalendarSourceKey } from "./types";

const MAX_MARKED_DAYS = 60;

/** Keys of the days an item falls on: from its first day while before its end, at most 60. */
export function markedDayKeys(items: CalendarItem[]): Set<string> {
  const keys = new Set<string>();
  for (const item of items) {
    let day = startOfDay(item.start);
    for (let count = 0; count < MAX_MARKED_DAYS && day < item.end; count++) {
      keys.add(dayKey(day));
      day = addDays(day, 1);
    }
  }
  return keys;
}

export function MiniMonth({
  cursor,
  selected,
  view,
  items,
  now,
  onPick,
}: {
  cursor: Date;
  selected: Date;
  view: CalendarView;
  items: CalendarItem[];
  now: Date;
  onPick: (day: Date) => void;
}) {
  const [month, setMonth] = useState(() => startOfMonth(cursor));
  useEffect(() => setMonth(startOfMonth(cursor)), [cursor]);
  const marked = useMemo(() => markedDayKeys(items), [items]);
  const weekStart = startOfWeek(cursor).getTime();
  return (
    <div className="text-xs" data-testid="mini-month">
      <div className="mb-1 flex items-center justify-between">
        <span className="font-medium">{monthTitle(month)}</span>
        <span>
          <Button size="iconSm" variant="ghost" aria-label="Previous month" onClick={() => setMonth(addMonths(month, -1))}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <Button size="iconSm" variant="ghost" aria-label="Next month" onClick={() => setMonth(addMonths(month, 1))}>
            <ChevronRight className="h-4 w-4" />
          </Button>
        </span>
      </div>
      <div className="grid grid-cols-7 text-center">
        {WEEKDAY_INITIALS.map((initial, index) => (
          <span key={index} className="py-1 text-muted">{initial}</span>
        ))}
        {monthGridDays(month).map((day) => {
          const isSelected = isSameLocalDay(day, selected);
          const inWeek = view === "week" && day.getTime() >= weekStart && day < addDays(new Date(weekStart), 7);
          return (
            <button
              key={day.getTime()}
              type="button"
              onClick={() => onPick(day)}
              className={mergeClasses(
                "relative h-7 rounded-md hover:bg-surface-raised",
                day.getMonth() !== month.getMonth() && "text-muted/50",
                inWeek && "bg-accent/10",
                isSameLocalDay(day, now) && "ring-1 ring-accent",
                isSelected && "bg-accent text-white",
              )}
            >
              {day.getDate()}
              {!isSelected && marked.has(dayKey(day)) && (
                <span className="absolute bottom-0.5 left-1/2 h-1 w-1 -translate-x-1/2 rounded-full bg-muted" />
              )}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function SourceSwitches({
  visible,
  counts,
  onToggle,
}: {
  visible: Set<CalendarSourceKey>;
  /** Items per source; null for a source whose list was not read (shown as "–", never 0). */
  counts: Record<CalendarSourceKey, number | null>;
  onToggle: (key: CalendarSourceKey) => void;
}) {
  return (
    <div className="flex flex-col gap-2 text-sm">
      <h3 className="text-xs font-semibold tracking-wide text-muted uppercase">My calendars</h3>
      {SOURCE_KEYS.map((key) => {
        const count = counts[key] ?? "–";
        return (
          <label key={key} className="flex items-center gap-2">
            <span className={mergeClasses("h-2 w-2 rounded-full", SOURCE_DOTS[key])} />
            <span className={mergeClasses("flex-1", !visible.has(key) && "text-muted line-through")}>{SOURCE_LABELS[key]}</span>
            <span className="text-xs text-muted">{count}</span>
            <Switch checked={visible.has(key)} onCheckedChange={() => onToggle(key)} aria-label={`${SOURCE_LABELS[key]} (${count})`} />
          </label>
        );
      })}
      <Link to="/settings" className="text-xs text-accent hover:underline">
        Manage calendars
      </Link>
    </div>
  );
}
