import { CalendarClock, ChevronLeft, ChevronRight } from "lucide-react";
import { useState } from "react";
import { addDays, addMonths, atHour, dueDateLabel, isSameLocalDay, monthGridDays, monthTitle, startOfMonth, WEEKDAY_INITIALS } from "../../lib/dates";
import { mergeClasses } from "../../lib/mergeClasses";
import { Button, Popover, PopoverContent, PopoverTrigger } from "../../ui";

export interface DueDatePickerProps {
  value: Date | null;
  onChange: (value: Date | null) => void;
  placeholder?: string;
  size?: "default" | "sm";
}

/** A date button with a month popover; a picked day becomes that date at 17:00 local time. */
export function DueDatePicker({ value, onChange, placeholder = "Set due date", size = "default" }: DueDatePickerProps) {
  const [open, setOpen] = useState(false);
  const [month, setMonth] = useState(() => startOfMonth(value ?? new Date()));
  const today = new Date();
  const pick = (date: Date | null) => {
    onChange(date ? atHour(date) : null);
    setOpen(false);
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size={size === "sm" ? "sm" : "default"} className="justify-start font-normal">
          <CalendarClock className="h-4 w-4" aria-hidden />
          {value ? dueDateLabel(value, today) : <span className="text-muted">{placeholder}</span>}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-[280px] p-3">
        <div className="mb-3 grid grid-cols-2 gap-1">
          <Button size="sm" variant="ghost" onClick={() => pick(today)}>Today</Button>
          <Button size="sm" variant="ghost" onClick={() => pick(addDays(today, 1))}>Tomorrow</Button>
          <Button size="sm" variant="ghost" onClick={() => pick(addDays(today, 7))}>Next week</Button>
          <Button size="sm" variant="ghost" onClick={() => pick(null)}>No date</Button>
        </div>
        <div className="mb-2 flex items-center justify-between">
          <Button size="iconSm" variant="ghost" aria-label="Previous month" onClick={() => setMonth(addMonths(month, -1))}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <span className="text-sm font-medium">{monthTitle(month)}</span>
          <Button size="iconSm" variant="ghost" aria-label="Next month" onClick={() => setMonth(addMonths(month, 1))}>
            <ChevronRight className="h-4 w-4" />
          </Button>
        </div>
        <div className="grid grid-cols-7 gap-0.5 text-center text-xs">
          {WEEKDAY_INITIALS.map((initial, index) => (
            <span key={index} className="py-1 text-muted">{initial}</span>
          ))}
          {monthGridDays(month).map((day) => {
            const chosen = value !== null && isSameLocalDay(day, value);
            return (
              <button
                key={day.getTime()}
                type="button"
                data-day={day.getDate()}
                aria-pressed={chosen}
                onClick={() => pick(day)}
                className={mergeClasses(
                  "h-8 rounded-md hover:bg-surface-raised",
                  day.getMonth() !== month.getMonth() && "text-muted/50",
                  isSameLocalDay(day, today) && "ring-1 ring-accent",
                  chosen && "bg-accent text-white hover:bg-accent",
                )}
              >
                {day.getDate()}
              </button>
            );
          })}
        </div>
      </PopoverContent>
    </Popover>
  );
}
