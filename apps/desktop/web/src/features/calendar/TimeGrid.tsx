import { useEffect, useMemo, useRef, type MouseEvent } from "react";
import {
  atHour,
  atMinutes,
  DAY_COLUMN_HEIGHT_PX,
  gridScrollTop,
  HOUR_HEIGHT_PX,
  isSameLocalDay,
  snappedMinutesAt,
  topPx,
  WEEKDAY_SHORT_NAMES,
} from "../../lib/dates";
import { formatTime } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { BlockButton, TimedBlock } from "./BlockButton";
import { itemStyle } from "./itemStyle";
import { layoutAllDayRow, layoutDayColumn, type PositionedBlock } from "./layout";
import type { CalendarItem } from "./types";

const HOURS = Array.from({ length: 23 }, (_, index) => index + 1);
const ALL_DAY_ROW_PX = 22;

export interface TimeGridProps {
  days: Date[];
  items: CalendarItem[];
  now: Date;
  scrollRequest: number;
  onOpenDay: (day: Date) => void;
  onOpenItem: (item: CalendarItem, anchor: DOMRect) => void;
  onPickSlot: (start: Date) => void;
}

/** The day and week views: day headers, the all-day row and the scrolling 24-hour grid. */
export function TimeGrid({ days, items, now, scrollRequest, onOpenDay, onOpenItem, onPickSlot }: TimeGridProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const columns = useMemo(() => days.map((day) => ({ day, blocks: layoutDayColumn(items, day) })), [days, items]);
  const bars = useMemo(() => layoutAllDayRow(items, days), [items, days]);
  const allDayRows = bars.reduce((rows, bar) => Math.max(rows, bar.row + 1), 0);
  const todayKey = now.toDateString();

  useEffect(() => {
    scroller.current?.scrollTo({ top: gridScrollTop(days, now) });
    // Re-scroll when the shown days, the request counter or the date of now change.
  }, [days, scrollRequest, todayKey]); // eslint-disable-line react-hooks/exhaustive-deps

  const template = `56px repeat(${days.length}, minmax(0, 1fr))`;
  const pick = (day: Date) => (click: MouseEvent<HTMLDivElement>) => {
    const offset = click.clientY - click.currentTarget.getBoundingClientRect().top;
    onPickSlot(atMinutes(day, snappedMinutesAt(offset)));
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col rounded-lg border border-border bg-surface" data-testid="time-grid">
      <div className="grid border-b border-border" style={{ gridTemplateColumns: template }}>
        <div />
        {days.map((day) => (
          <button
            key={day.getTime()}
            type="button"
            onClick={() => onOpenDay(day)}
            className="py-2 text-center text-xs hover:bg-surface-raised"
          >
            <span className="text-muted">{WEEKDAY_SHORT_NAMES[day.getDay()]} </span>
            <span className={mergeClasses("font-semibold", isSameLocalDay(day, now) && "rounded-full bg-accent px-1.5 text-white")}>
              {day.getDate()}
            </span>
          </button>
        ))}
      </div>
      <div className="grid border-b border-border" style={{ gridTemplateColumns: template }}>
        <div className="px-1 py-1 text-[10px] text-muted">all-day</div>
        <div
          className="relative overflow-y-auto"
          style={{
            gridColumn: `2 / span ${days.length}`,
            height: Math.min(86, Math.max(30, allDayRows * ALL_DAY_ROW_PX + 4)),
          }}
        >
          <div className="relative" style={{ height: allDayRows * ALL_DAY_ROW_PX }}>
            {bars.map((bar) => (
              <BlockButton
                key={bar.item.key}
                aria-label={bar.item.title}
                className={mergeClasses(
                  "absolute truncate rounded px-1.5 text-left text-xs",
                  itemStyle(bar.item).block,
                  bar.clippedLeft && "rounded-l-none",
                  bar.clippedRight && "rounded-r-none",
                )}
                style={{
                  top: bar.row * ALL_DAY_ROW_PX + 2,
                  height: ALL_DAY_ROW_PX - 4,
                  left: `${(bar.colStart / days.length) * 100}%`,
                  width: `calc(${(bar.colSpan / days.length) * 100}% - 4px)`,
                }}
                onClick={(click) => onOpenItem(bar.item, click.currentTarget.getBoundingClientRect())}
              >
                {bar.item.title}
              </BlockButton>
            ))}
          </div>
        </div>
      </div>
      <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto" data-testid="time-grid-scroller">
        <div className="relative grid" style={{ gridTemplateColumns: template, height: DAY_COLUMN_HEIGHT_PX }}>
          <div className="relative">
            {HOURS.map((hour) => (
              <span key={hour} className="absolute right-2 -translate-y-1/2 text-[10px] text-muted" style={{ top: hour * HOUR_HEIGHT_PX }}>
                {formatTime(atHour(days[0] ?? now, hour))}
              </span>
            ))}
          </div>
          {columns.map(({ day, blocks }) => {
            const today = isSameLocalDay(day, now);
            return (
              <div
                key={day.getTime()}
                data-day-column={day.toDateString()}
                className={mergeClasses("relative border-l border-border", today && "bg-accent/5")}
                onClick={pick(day)}
              >
                {HOURS.map((hour) => (
                  <div key={hour} className="absolute inset-x-0 border-t border-border/60" style={{ top: hour * HOUR_HEIGHT_PX }} />
                ))}
                {blocks.map((block: PositionedBlock) => (
                  <TimedBlock
                    key={block.key}
                    block={block}
                    now={now}
                    onOpen={(item, anchor) => onOpenItem(item, anchor)}
                    onMore={() => onOpenDay(day)}
                  />
                ))}
                {today && (
                  <div className="pointer-events-none absolute inset-x-0 z-[60] border-t-2 border-danger" style={{ top: topPx(now) }}>
                    <span className="absolute -top-[5px] -left-1 h-2 w-2 rounded-full bg-danger" />
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
