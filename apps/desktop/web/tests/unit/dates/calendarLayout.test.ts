// Runs under several time zones (see vitest.config.ts).
import { describe, expect, it } from "vitest";
import { buildCalendarItems, type CalendarMeeting } from "../../../src/features/calendar/calendarItems";
import { layoutAllDayRow, layoutDayColumn } from "../../../src/features/calendar/layout";
import type { CalendarEvent, CalendarItem } from "../../../src/features/calendar/types";
import { daysFrom } from "../../../src/lib/dates";

const at = (d: number, h: number, min = 0) => new Date(2026, 5, d, h, min); // June 2026
const item = (key: string, start: Date, end: Date, extra: Partial<CalendarItem> = {}): CalendarItem => ({
  key,
  kind: "event",
  title: key,
  start,
  end,
  allDay: false,
  sourceKey: "velmor",
  ...extra,
});
const summary = (blocks: ReturnType<typeof layoutDayColumn>) =>
  blocks.map((b) => [b.key, b.leftPct, b.widthPct, b.zIndex, b.hiddenCount ?? null]);

describe("layoutDayColumn", () => {
  const fiveAtTen = ["a", "b", "c", "d", "e"].map((key) => item(key, at(1, 10), at(1, 11)));

  it("draws three lanes of five overlapping events and folds the other two into a chip", () => {
    expect(summary(layoutDayColumn(fiveAtTen, at(1, 0)))).toEqual([
      ["a", 0, 25, 10, null],
      ["b", 25, 25, 11, null],
      ["c", 50, 25, 12, null],
      ["overflow:d", 75, 25, 40, 2],
    ]);
  });

  it("keeps a hidden recording visible in the fourth column above a chip counting the rest", () => {
    const withRecording = [...fiveAtTen.slice(0, 4), { ...fiveAtTen[4], status: "recording" }];
    const blocks = layoutDayColumn(withRecording, at(1, 0));
    expect(summary(blocks)).toEqual([
      ["a", 0, 25, 10, null],
      ["b", 25, 25, 11, null],
      ["c", 50, 25, 12, null],
      ["e", 75, 25, 50, null],
      ["overflow:d", 75, 25, 40, 1],
    ]);
  });

  it("gives the chip the span of everything it hides", () => {
    const items = [
      item("long", at(1, 9), at(1, 13)),
      item("b", at(1, 9), at(1, 12)),
      item("c", at(1, 9), at(1, 11, 30)),
      item("d", at(1, 9, 30), at(1, 10)),
      item("e", at(1, 10, 30), at(1, 11, 30)),
      item("f", at(1, 11), at(1, 12)),
    ];
    const chip = layoutDayColumn(items, at(1, 0)).find((block) => block.hiddenCount)!;
    expect(chip).toMatchObject({ key: "overflow:d", title: "+3 more", hiddenCount: 3, clippedTop: false });
    expect(chip.topPx).toBe(9.5 * 48);
    expect(chip.topPx + chip.heightPx).toBe(12 * 48);
  });

  it("draws exactly four overlapping events in four columns without a chip", () => {
    const blocks = layoutDayColumn(fiveAtTen.slice(0, 4), at(1, 0));
    expect(summary(blocks)).toEqual([
      ["a", 0, 25, 10, null],
      ["b", 25, 25, 11, null],
      ["c", 50, 25, 12, null],
      ["d", 75, 25, 13, null],
    ]);
  });

  it("puts touching events in separate clusters at full width", () => {
    const blocks = layoutDayColumn([item("late", at(1, 10), at(1, 11)), item("early", at(1, 9), at(1, 10))], at(1, 0));
    expect(summary(blocks)).toEqual([
      ["early", 0, 100, 10, null],
      ["late", 0, 100, 10, null],
    ]);
  });

  it("orders equal starts longest first and reuses a freed lane", () => {
    const blocks = layoutDayColumn(
      [item("short", at(1, 9), at(1, 9, 30)), item("long", at(1, 9), at(1, 11)), item("after", at(1, 9, 30), at(1, 10))],
      at(1, 0),
    );
    expect(summary(blocks)).toEqual([
      ["long", 0, 50, 10, null],
      ["short", 50, 50, 11, null],
      ["after", 50, 50, 11, null],
    ]);
  });

  it("draws a 22:00–02:00 event on both days with the clipped ends marked", () => {
    const night = [item("night", at(1, 22), at(2, 2))];
    expect(layoutDayColumn(night, at(1, 12))).toMatchObject([
      { topPx: 1056, heightPx: 96, clippedTop: false, clippedBottom: true },
    ]);
    expect(layoutDayColumn(night, at(2, 12))).toMatchObject([{ topPx: 0, heightPx: 96, clippedTop: true, clippedBottom: false }]);
    expect(layoutDayColumn(night, at(3, 12))).toEqual([]);
  });

  it("leaves all-day items to the all-day row", () => {
    expect(layoutDayColumn([item("holiday", at(1, 0), at(2, 0), { allDay: true })], at(1, 0))).toEqual([]);
  });
});

describe("layoutAllDayRow", () => {
  const week = daysFrom(at(7, 0), 7); // Sunday 7 June to Saturday 13 June
  const allDay = (key: string, start: Date, end: Date) => item(key, start, end, { allDay: true });

  it("spans the shown days, clips at the edges and packs rows first fit", () => {
    const bars = layoutAllDayRow(
      [
        allDay("trip", at(5, 0), at(9, 0)), // Fri–Mon: starts before the week, ends after Monday
        allDay("offsite", at(8, 0), at(10, 0)), // Mon–Tue
        allDay("conference", at(10, 0), at(16, 0)), // Wed–next Mon
        allDay("holiday", at(9, 0), at(10, 0)), // Tue
      ],
      week,
    );
    expect(bars.map((bar) => [bar.item.key, bar.colStart, bar.colSpan, bar.row, bar.clippedLeft, bar.clippedRight])).toEqual([
      ["trip", 0, 2, 0, true, false],
      ["offsite", 1, 2, 1, false, false],
      ["holiday", 2, 1, 0, false, false],
      ["conference", 3, 4, 0, false, true],
    ]);
  });

  it("shows nothing without days or for items outside them", () => {
    expect(layoutAllDayRow([allDay("x", at(7, 0), at(8, 0))], [])).toEqual([]);
    expect(layoutAllDayRow([allDay("x", at(1, 0), at(7, 0))], week)).toEqual([]);
  });
});

describe("buildCalendarItems", () => {
  const event = (id: string, title: string, start: Date, extra: Partial<CalendarEvent> = {}): CalendarEvent => ({
    id,
    title,
    notes: null,
    startsAt: start,
    endsAt: new Date(start.getTime() + 3_600_000),
    source: "google",
    syncState: null,
    meetingUrl: null,
    ...extra,
  });
  const meeting = (id: string, title: string, start: Date, status = "completed", extra: Partial<CalendarMeeting> = {}): CalendarMeeting => ({
    id,
    title,
    status,
    recording_started_at: start.toISOString(),
    created_at: start.toISOString(),
    duration_seconds: 1200,
    ...extra,
  });
  const keys = (events: CalendarEvent[], meetings: CalendarMeeting[]) => buildCalendarItems(events, meetings).items.map((i) => i.key);

  it("absorbs one recording of the same name within 300 s of an event, on the same day", () => {
    const events = [event("standup", "Standup", at(3, 9))];
    expect(keys(events, [meeting("m1", " standup ", at(3, 9, 5))])).toEqual(["event:standup"]);
    expect(keys(events, [meeting("m1", "Standup", new Date(at(3, 9).getTime() - 300_000))])).toEqual(["event:standup"]);
    expect(keys(events, [meeting("m1", "Standup", new Date(at(3, 9).getTime() + 301_000))])).toEqual(["event:standup", "meeting:m1"]);
    expect(keys(events, [meeting("m1", "Standup", at(3, 9, 1)), meeting("m2", "Standup", at(3, 9, 2))])).toEqual([
      "event:standup",
      "meeting:m2",
    ]);
    expect(keys(events, [meeting("m1", "Standup", at(3, 9, 1), "recording")])).toEqual(["event:standup", "meeting:m1"]);
    expect(keys(events, [meeting("m1", "Retro", at(3, 9, 1))])).toEqual(["event:standup", "meeting:m1"]);
  });

  it("never absorbs across midnight", () => {
    const events = [event("late", "Late call", at(3, 23, 58))];
    expect(keys(events, [meeting("m1", "Late call", at(4, 0, 1))])).toEqual(["event:late", "meeting:m1"]);
  });

  it("links an event to its meeting, drops discarded recordings and counts per source", () => {
    const events = [
      event("linked", "Review", at(3, 14), { sourceMeetingId: "m1", source: "velmor" }),
      event("allday", "", at(4, 0), { endsAt: at(5, 0), source: "outlook" }),
    ];
    const { items, counts } = buildCalendarItems(events, [
      meeting("m1", "Review", at(3, 14), "processing"),
      meeting("m2", "Gone", at(3, 15), "discarded"),
      meeting("m3", "", at(3, 16), "recording", { duration_seconds: 5000 }),
    ]);
    expect(items.map((i) => [i.key, i.title, i.status ?? null, i.meetingId ?? null, i.allDay])).toEqual([
      ["event:linked", "Review", "processing", "m1", false],
      ["event:allday", "Untitled", null, null, true],
      ["meeting:m3", "Untitled meeting", "recording", "m3", false],
    ]);
    expect(items[2].end.getTime() - items[2].start.getTime()).toBe(30 * 60_000); // while recording
    expect(counts).toEqual({ recording: 1, velmor: 1, google: 0, outlook: 1 });
  });
});
