import { CalendarDays, ChevronLeft, ChevronRight, Plus } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { addDays, addMonths, atHour, dayTitle, MS_PER_MINUTE, monthTitle, startOfWeek, weekDays, weekRangeTitle } from "../../lib/dates";
import { Button, Dialog, DialogContent, DialogHeader, DialogTitle, Popover, PopoverAnchor, PopoverContent, ReadFailure, Tabs, TabsList, TabsTrigger } from "../../ui";
import { useMeetingStore } from "../meetings";
import { useNewRecordingStore } from "../recording";
import { MiniMonth, SourceSwitches } from "./CalendarRail";
import { EventDialog, type EventDialogTarget } from "./EventDialog";
import { EventPopoverBody } from "./EventPopover";
import { MonthView } from "./MonthView";
import { useCalendarShortcuts, type CalendarShortcut } from "./shortcuts";
import { readCalendarSources, readCalendarView, writeCalendarSources, writeCalendarView, type CalendarView } from "./storage";
import { useCalendarStore } from "./calendarStore";
import { TimeGrid } from "./TimeGrid";
import type { CalendarItem, CalendarSourceKey } from "./types";
import { useCalendarItems } from "./useCalendarItems";

const NOW_REFRESH_MS = 60_000;
const NEW_EVENT_MINUTES = 30;

function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const refresh = () => setNow(new Date());
    const timer = setInterval(refresh, NOW_REFRESH_MS);
    window.addEventListener("focus", refresh);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, []);
  return now;
}

function headerTitle(view: CalendarView, cursor: Date): string {
  if (view === "month") return monthTitle(cursor);
  if (view === "day") return dayTitle(cursor);
  return weekRangeTitle(startOfWeek(cursor));
}

export function CalendarPage() {
  const now = useNow();
  const [view, setView] = useState<CalendarView>(readCalendarView);
  const [cursor, setCursor] = useState(() => new Date());
  const [selected, setSelected] = useState(() => new Date());
  const [sources, setSources] = useState<Set<CalendarSourceKey>>(readCalendarSources);
  const [scrollRequest, setScrollRequest] = useState(0);
  const [railOpen, setRailOpen] = useState(false);
  const [dialog, setDialog] = useState<EventDialogTarget | null>(null);
  const [popover, setPopover] = useState<{ item: CalendarItem; anchor: DOMRect } | null>(null);
  const { items, visible, counts } = useCalendarItems(sources);

  useEffect(() => void useMeetingStore.getState().loadMeetings(), []);
  // The page shows events and recordings together: either read failing is a failure, not an empty week.
  const eventsError = useCalendarStore((state) => state.lastError);
  const meetingsError = useMeetingStore((state) => state.loadError);
  const failure = eventsError ?? meetingsError;
  const eventsRead = useCalendarStore((state) => state.loaded);
  const meetingsRead = useMeetingStore((state) => state.loaded);
  const read = eventsRead && meetingsRead;
  // A source's count is known once the lists it is made of were read (a recording an event
  // absorbs is counted with the event).
  const eventsKnown = eventsRead && !eventsError;
  const meetingsKnown = meetingsRead && !meetingsError;
  const sourceCounts = {
    velmor: eventsKnown ? counts.velmor : null,
    google: eventsKnown ? counts.google : null,
    outlook: eventsKnown ? counts.outlook : null,
    recording: eventsKnown && meetingsKnown ? counts.recording : null,
  };
  useEffect(() => writeCalendarView(view), [view]);
  useEffect(() => writeCalendarSources(sources), [sources]);

  const rescroll = () => setScrollRequest((count) => count + 1);
  const chooseView = (next: CalendarView) => {
    setView(next);
    rescroll();
  };
  const openDay = (day: Date) => {
    setCursor(day);
    setSelected(day);
    setView("day");
    rescroll();
  };
  const goToday = () => {
    setCursor(new Date());
    setSelected(new Date());
    rescroll();
  };
  const step = (direction: 1 | -1) =>
    setCursor((current) => (view === "month" ? addMonths(current, direction) : addDays(current, view === "day" ? direction : 7 * direction)));
  const newEventAt = (start: Date) => setDialog({ mode: "new", start, end: new Date(start.getTime() + NEW_EVENT_MINUTES * MS_PER_MINUTE) });
  const newEvent = () => newEventAt(atHour(selected, 9));

  useCalendarShortcuts(dialog === null, (shortcut: CalendarShortcut) => {
    if (shortcut === "day" || shortcut === "week" || shortcut === "month") chooseView(shortcut);
    else if (shortcut === "today") goToday();
    else if (shortcut === "previous") step(-1);
    else if (shortcut === "next") step(1);
    else newEvent();
  });

  const days = useMemo(() => (view === "day" ? [new Date(cursor.getFullYear(), cursor.getMonth(), cursor.getDate())] : weekDays(cursor)), [view, cursor]);
  const openItem = useCallback((item: CalendarItem, anchor: DOMRect) => setPopover({ item, anchor }), []);
  const toggleSource = (key: CalendarSourceKey) =>
    setSources((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  const pickMiniDay = (day: Date) => {
    setCursor(day);
    setSelected(day);
    setRailOpen(false);
    rescroll();
  };

  const rail = (
    <div className="flex flex-col gap-6">
      <MiniMonth cursor={cursor} selected={selected} view={view} items={visible} now={now} onPick={pickMiniDay} />
      <SourceSwitches visible={sources} counts={sourceCounts} onToggle={toggleSource} />
    </div>
  );

  return (
    <div className="flex h-full min-h-[640px] gap-6" data-testid="calendar-page">
      <aside className="hidden w-56 shrink-0 lg:block">{rail}</aside>
      <div className="flex min-w-0 flex-1 flex-col gap-3">
        <header className="flex flex-wrap items-center gap-2">
          <Button variant="outline" size="sm" className="lg:hidden" onClick={() => setRailOpen(true)}>
            <CalendarDays className="h-4 w-4" /> Calendars
          </Button>
          <Button variant="outline" size="sm" onClick={goToday}>Today</Button>
          <Button variant="ghost" size="iconSm" aria-label="Previous" onClick={() => step(-1)}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <Button variant="ghost" size="iconSm" aria-label="Next" onClick={() => step(1)}>
            <ChevronRight className="h-4 w-4" />
          </Button>
          <h2 className="text-lg font-semibold" data-testid="calendar-title">{headerTitle(view, cursor)}</h2>
          <div className="ml-auto flex items-center gap-2">
            <Tabs value={view} onValueChange={(value) => chooseView(value as CalendarView)}>
              <TabsList>
                <TabsTrigger value="day">Day</TabsTrigger>
                <TabsTrigger value="week">Week</TabsTrigger>
                <TabsTrigger value="month">Month</TabsTrigger>
              </TabsList>
            </Tabs>
            <Button variant="accent" size="sm" onClick={newEvent}>
              <Plus className="h-4 w-4" /> New event
            </Button>
          </div>
        </header>
        {failure ? (
          <ReadFailure
            compact
            title="Couldn't load your calendar"
            reason={failure}
            retry={() => {
              void useCalendarStore.getState().load();
              void useMeetingStore.getState().loadMeetings();
            }}
          />
        ) : (
          read && visible.length === 0 && <EmptyCalendar anyItems={items.length > 0} />
        )}
        {view === "month" ? (
          <MonthView
            cursor={cursor}
            selected={selected}
            items={visible}
            now={now}
            onSelect={setSelected}
            onNewAt={(day) => newEventAt(atHour(day, 9))}
            onOpenDay={openDay}
            onOpenItem={openItem}
          />
        ) : (
          <TimeGrid days={days} items={visible} now={now} scrollRequest={scrollRequest} onOpenDay={openDay} onOpenItem={openItem} onPickSlot={newEventAt} />
        )}
      </div>
      <Dialog open={railOpen} onOpenChange={setRailOpen}>
        <DialogContent side="right">
          <DialogHeader>
            <DialogTitle>Calendars</DialogTitle>
          </DialogHeader>
          {rail}
        </DialogContent>
      </Dialog>
      <Popover open={popover !== null} onOpenChange={(open) => !open && setPopover(null)}>
        <PopoverAnchor asChild>
          <div
            className="pointer-events-none fixed"
            style={popover ? { left: popover.anchor.left, top: popover.anchor.top, width: popover.anchor.width, height: popover.anchor.height } : { display: "none" }}
          />
        </PopoverAnchor>
        <PopoverContent side="right" align="start">
          {popover && (
            <EventPopoverBody
              item={popover.item}
              onClose={() => setPopover(null)}
              onEdit={() => {
                setDialog({ mode: "edit", item: popover.item });
                setPopover(null);
              }}
            />
          )}
        </PopoverContent>
      </Popover>
      <EventDialog target={dialog} onClose={() => setDialog(null)} />
    </div>
  );
}

function EmptyCalendar({ anyItems }: { anyItems: boolean }) {
  if (anyItems) {
    return (
      <div className="rounded-lg border border-dashed border-border p-4 text-sm">
        <p className="font-medium">No calendars shown</p>
        <p className="text-muted">Every source is hidden. Turn one back on under “My calendars” in the sidebar.</p>
      </div>
    );
  }
  return (
    <div className="flex items-center gap-4 rounded-lg border border-dashed border-border p-4 text-sm">
      <div className="flex-1">
        <p className="font-medium">Nothing scheduled</p>
        <p className="text-muted">Recordings and events show up here. Connect Google or Outlook in Settings to see your external calendar.</p>
      </div>
      <Button variant="accent" size="sm" onClick={() => useNewRecordingStore.getState().open()}>Record now</Button>
    </div>
  );
}
