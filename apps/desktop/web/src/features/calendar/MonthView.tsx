import { isSameLocalDay, monthGridDays, WEEKDAY_SHORT_NAMES } from "../../lib/dates";
import { formatTime } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { BlockButton } from "./BlockButton";
import { itemsOnDay } from "./calendarItems";
import { itemStyle } from "./itemStyle";
import type { CalendarItem } from "./types";

const MAX_ROWS_SHOWN = 3;

/** What a month cell lists: all of up to three items, else two and a count of the rest. */
export function monthCellItems(items: CalendarItem[]): { shown: CalendarItem[]; more: number } {
  if (items.length <= MAX_ROWS_SHOWN) return { shown: items, more: 0 };
  return { shown: items.slice(0, MAX_ROWS_SHOWN - 1), more: items.length - (MAX_ROWS_SHOWN - 1) };
}

export interface MonthViewProps {
  cursor: Date;
  selected: Date;
  items: CalendarItem[];
  now: Date;
  onSelect: (day: Date) => void;
  onNewAt: (day: Date) => void;
  onOpenDay: (day: Date) => void;
  onOpenItem: (item: CalendarItem, anchor: DOMRect) => void;
}

export function MonthView({ cursor, selected, items, now, onSelect, onNewAt, onOpenDay, onOpenItem }: MonthViewProps) {
  const days = monthGridDays(cursor);
  return (
    <div className="flex min-h-0 flex-1 flex-col rounded-lg border border-border bg-surface" data-testid="month-grid">
      <div className="grid grid-cols-7 border-b border-border text-center text-xs text-muted">
        {WEEKDAY_SHORT_NAMES.map((name) => (
          <span key={name} className="py-2">{name}</span>
        ))}
      </div>
      <div className="grid flex-1 grid-cols-7 grid-rows-6">
        {days.map((day) => {
          const { shown, more } = monthCellItems(itemsOnDay(items, day));
          return (
            <div
              key={day.getTime()}
              data-month-cell={day.toDateString()}
              onClick={() => onSelect(day)}
              onDoubleClick={() => onNewAt(day)}
              className={mergeClasses(
                "flex min-h-20 flex-col gap-0.5 border-t border-l border-border p-1 text-xs",
                day.getMonth() !== cursor.getMonth() && "opacity-40",
                isSameLocalDay(day, now) && "bg-accent/5",
                isSameLocalDay(day, selected) && "ring-1 ring-accent ring-inset",
              )}
            >
              <span className="text-muted">
                {day.getDate() === 1 ? `${day.toLocaleDateString(undefined, { month: "short" })} ` : ""}
                {day.getDate()}
              </span>
              {shown.map((item) => (
                <BlockButton
                  key={item.key}
                  className="flex items-center gap-1 truncate rounded px-1 text-left hover:bg-surface-raised"
                  onClick={(click) => onOpenItem(item, click.currentTarget.getBoundingClientRect())}
                >
                  <span
                    className={mergeClasses("h-3 w-0.5 shrink-0 rounded", itemStyle(item).dot, item.status === "recording" && "animate-pulse")}
                  />
                  {!item.allDay && <span className="text-muted">{formatTime(item.start)}</span>}
                  <span className="truncate">{item.title}</span>
                </BlockButton>
              ))}
              {more > 0 && (
                <BlockButton className="text-left text-muted hover:text-foreground" onClick={() => onOpenDay(day)}>
                  +{more} more
                </BlockButton>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
