// Runs under several time zones (see vitest.config.ts).
import { describe, expect, it } from "vitest";
import { spanFromFields, timeField } from "../../../src/features/calendar/eventSpan";
import { markedDayKeys } from "../../../src/features/calendar/CalendarRail";
import { monthCellItems } from "../../../src/features/calendar/MonthView";
import type { CalendarEvent, CalendarItem } from "../../../src/features/calendar/types";
import { upcomingMeetings } from "../../../src/features/home/upcoming";
import { addDays, dayKey } from "../../../src/lib/dates";

const at = (d: number, h: number, min = 0) => new Date(2026, 9, d, h, min); // October 2026 (Europe falls back on the 25th)
const fieldsOf = (start: Date, end: Date) => ({ date: start, start: timeField(start), end: timeField(end) });

describe("the event dialog's span", () => {
  it("uses the date and times for a new event, 30 minutes when the end is not later", () => {
    expect(spanFromFields({ date: at(12, 0), start: "09:15", end: "10:00" })).toEqual({ start: at(12, 9, 15), end: at(12, 10) });
    expect(spanFromFields({ date: at(12, 0), start: "14:00", end: "13:00" })).toEqual({ start: at(12, 14), end: at(12, 14, 30) });
    expect(spanFromFields({ date: at(12, 0), start: "14:00", end: "" })).toEqual({ start: at(12, 14), end: at(12, 14, 30) });
    expect(spanFromFields({ date: at(12, 0), start: "25:00", end: "10:00" })).toBeNull();
  });

  it.each([
    ["overnight", at(12, 22), at(13, 2)],
    ["all-day", at(12, 0), at(13, 0)],
    ["multi-day", at(12, 9), at(15, 17)],
    ["over the daylight-saving change", at(24, 20), at(26, 8)],
  ])("keeps an %s event's span when its times are left alone", (_name, start, end) => {
    const original = { fields: fieldsOf(start, end), start, end };
    expect(spanFromFields(original.fields, original)).toEqual({ start, end });
    // Moving it to another date moves the whole span by calendar days.
    expect(spanFromFields({ ...original.fields, date: addDays(start, 3) }, original)).toEqual({
      start: addDays(start, 3),
      end: addDays(end, 3),
    });
  });

  it("applies the times once the user changes them", () => {
    const start = at(12, 22);
    const end = at(13, 2);
    const original = { fields: fieldsOf(start, end), start, end };
    expect(spanFromFields({ ...original.fields, end: "23:00" }, original)).toEqual({ start, end: at(12, 23) });
  });
});

describe("the upcoming panel's window", () => {
  const now = at(20, 10);
  const event = (id: string, startsAt: Date, extra: Partial<CalendarEvent> = {}): CalendarEvent => ({
    id,
    title: "Client call",
    notes: null,
    startsAt,
    endsAt: new Date(startsAt.getTime() + 1_800_000),
    source: "google",
    syncState: null,
    meetingUrl: "https://zoom.us/j/1",
    ...extra,
  });

  it("takes online meetings from now to exactly seven days ahead, the first five", () => {
    const events = [
      event("started", new Date(now.getTime() - 60_000)),
      event("now", now),
      event("no link, service in the title", at(21, 9), { meetingUrl: null, title: "Sync on meet.google.com" }),
      event("offline", at(21, 10), { meetingUrl: null, title: "Dentist" }),
      event("in 7 days", addDays(now, 7)),
      event("a minute later", new Date(addDays(now, 7).getTime() + 60_000)),
    ];
    expect(upcomingMeetings(events, now).map((e) => e.id)).toEqual(["now", "no link, service in the title", "in 7 days"]);
    const many = Array.from({ length: 8 }, (_, index) => event(`e${index}`, at(21, 8 + index)));
    expect(upcomingMeetings(many, now)).toHaveLength(5);
  });
});

describe("month cells and mini-month marks", () => {
  const item = (key: string, start: Date, end: Date): CalendarItem => ({ key, kind: "event", title: key, start, end, allDay: false, sourceKey: "velmor" });

  it("lists three items, or two and a count of the rest", () => {
    const three = ["a", "b", "c"].map((key) => item(key, at(5, 9), at(5, 10)));
    expect(monthCellItems(three)).toEqual({ shown: three, more: 0 });
    const four = [...three, item("d", at(5, 11), at(5, 12))];
    expect(monthCellItems(four)).toEqual({ shown: four.slice(0, 2), more: 2 });
  });

  it("marks every day an item falls on, at most 60", () => {
    const marks = markedDayKeys([item("trip", at(3, 15), at(5, 0)), item("meeting", at(9, 23), at(10, 1))]);
    expect([...marks].sort()).toEqual([at(3, 0), at(4, 0), at(9, 0), at(10, 0)].map(dayKey).sort());
    expect(markedDayKeys([item("year", at(1, 0), new Date(2027, 9, 1))]).size).toBe(60);
  });
});
