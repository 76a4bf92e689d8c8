// Runs under several time zones (see vitest.config.ts): every expectation is in local time.
import { describe, expect, it } from "vitest";
import {
  addDays,
  clipToDay,
  dayDifference,
  dayKey,
  DAY_COLUMN_HEIGHT_PX,
  dueDateLabel,
  gridScrollTop,
  isAllDaySpan,
  monthGridDays,
  snappedMinutesAt,
  spanHeightPx,
  startOfWeek,
  topPx,
  weekDays,
  weekRangeTitle,
} from "../../../src/lib/dates";

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m, d, h, min);

describe("the test's time zone", () => {
  it("is the one the project asked for", () => {
    const canonical = (zone?: string) => new Intl.DateTimeFormat("en", { timeZone: zone }).resolvedOptions().timeZone;
    expect(canonical()).toBe(canonical(process.env.TZ));
  });
});

describe("calendar days", () => {
  it("adds calendar days across both daylight-saving changes of the year", () => {
    for (const [from, to] of [
      [local(2026, 2, 28, 9), local(2026, 2, 29, 9)], // Europe springs forward on 29 March
      [local(2026, 2, 7, 9), local(2026, 2, 8, 9)], // the US on 8 March
      [local(2026, 3, 4, 9), local(2026, 3, 5, 9)], // New Zealand falls back on 5 April
      [local(2026, 9, 24, 9), local(2026, 9, 25, 9)], // Europe falls back on 25 October
    ]) {
      expect(addDays(from, 1)).toEqual(to);
      expect(dayDifference(to, from)).toBe(1);
      expect(dayDifference(local(2026, 2, 31), local(2026, 2, 1, 23, 59))).toBe(30);
    }
  });

  it("keys days without leading zeros and months from 0", () => {
    expect(dayKey(local(2026, 0, 5, 23, 59))).toBe("2026-0-5");
    expect(dayKey(local(2026, 11, 31))).toBe("2026-11-31");
  });

  it("builds 42-day month grids from the Sunday on or before the first", () => {
    const march = monthGridDays(local(2026, 2, 17)); // 1 March 2026 is a Sunday
    expect(march).toHaveLength(42);
    expect(march[0]).toEqual(local(2026, 2, 1));
    expect(march[41]).toEqual(local(2026, 3, 11));
    const february = monthGridDays(local(2026, 1, 1)); // a Sunday as well, 28 days
    expect(february[0]).toEqual(local(2026, 1, 1));
    const april = monthGridDays(local(2026, 3, 30)); // 1 April is a Wednesday
    expect(april[0]).toEqual(local(2026, 2, 29));
    // Every cell is a local midnight, daylight-saving days included.
    expect([...march, ...april].every((day) => day.getHours() === 0 && day.getMinutes() === 0)).toBe(true);
    expect(new Set(april.map(dayKey)).size).toBe(42);
  });

  it("starts weeks on Sunday", () => {
    expect(startOfWeek(local(2026, 2, 28, 18))).toEqual(local(2026, 2, 22));
    expect(startOfWeek(local(2026, 2, 22, 0))).toEqual(local(2026, 2, 22));
    expect(weekDays(local(2026, 2, 25)).map((day) => day.getDate())).toEqual([22, 23, 24, 25, 26, 27, 28]);
  });
});

describe("isAllDaySpan", () => {
  it.each([
    ["midnight to next midnight", local(2026, 2, 28), local(2026, 2, 29), true],
    ["midnight to midnight over a daylight-saving day", local(2026, 2, 29), local(2026, 2, 30), true],
    ["23 h 30 min", local(2026, 5, 1, 0, 15), local(2026, 5, 1, 23, 45), true],
    ["00:00 to 12:00", local(2026, 5, 1), local(2026, 5, 1, 12), false],
    ["three days from midnight", local(2026, 5, 1), local(2026, 5, 4), true],
    ["zero length at midnight", local(2026, 5, 1), local(2026, 5, 1), false],
    ["reversed", local(2026, 5, 2), local(2026, 5, 1), false],
  ])("%s", (_name, start, end, allDay) => expect(isAllDaySpan(start, end)).toBe(allDay));
});

describe("the day column", () => {
  it("is 1152 px and places times by the wall clock", () => {
    expect(DAY_COLUMN_HEIGHT_PX).toBe(1152);
    expect(topPx(local(2026, 5, 1, 10, 30))).toBe(504);
    expect(spanHeightPx(local(2026, 5, 1, 10), local(2026, 5, 1, 10, 15))).toBe(22); // at least 22 px
    expect(spanHeightPx(local(2026, 5, 1, 22), local(2026, 5, 2))).toBe(96); // next midnight is 24:00
    // On the day clocks spring forward a 09:00–10:00 meeting is still one hour tall.
    expect(spanHeightPx(local(2026, 2, 29, 9), local(2026, 2, 29, 10))).toBe(48);
    expect(spanHeightPx(local(2026, 2, 8, 9), local(2026, 2, 8, 10))).toBe(48);
  });

  it("clips a 22:00–02:00 event to each of its days", () => {
    const start = local(2026, 5, 1, 22);
    const end = local(2026, 5, 2, 2);
    expect(clipToDay(start, end, local(2026, 5, 1, 12))).toEqual({
      start,
      end: local(2026, 5, 2),
      clippedTop: false,
      clippedBottom: true,
    });
    expect(clipToDay(start, end, local(2026, 5, 2))).toEqual({
      start: local(2026, 5, 2),
      end,
      clippedTop: true,
      clippedBottom: false,
    });
    expect(clipToDay(start, end, local(2026, 5, 3))).toBeNull();
    expect(clipToDay(local(2026, 5, 1, 10), local(2026, 5, 2), local(2026, 5, 2))).toBeNull(); // touches only
  });

  it.each([
    [0, 0],
    [-30, 0],
    [17, 15], // 21.25 min → 15
    [18, 30], // 22.5 min → 30 (rounds half up)
    [504, 630],
    [1151, 1425], // never past 23:45
  ])("a click %d px down snaps to minute %d", (offset, minutes) => expect(snappedMinutesAt(offset)).toBe(minutes));

  it("scrolls to two hours above now when today is shown, else near 08:00", () => {
    const now = local(2026, 5, 3, 10);
    expect(gridScrollTop(weekDays(now), now)).toBe(384);
    expect(gridScrollTop(weekDays(now), local(2026, 5, 3, 1))).toBe(0);
    expect(gridScrollTop([addDays(now, 7)], now)).toBe(372);
  });
});

describe("date labels", () => {
  const now = local(2026, 2, 10, 15); // Tuesday
  const weekday = (date: Date) => date.toLocaleDateString(undefined, { weekday: "short" });
  const monthDay = (date: Date) => date.toLocaleDateString(undefined, { month: "short", day: "numeric" });

  it("labels picked dates by calendar days", () => {
    expect(dueDateLabel(local(2026, 2, 10, 23, 59), now)).toBe("Today");
    expect(dueDateLabel(local(2026, 2, 11, 0, 1), now)).toBe("Tomorrow");
    expect(dueDateLabel(local(2026, 2, 16), now)).toBe(weekday(local(2026, 2, 16)));
    expect(dueDateLabel(local(2026, 2, 4), now)).toBe(weekday(local(2026, 2, 4)));
    expect(dueDateLabel(local(2026, 2, 17), now)).toBe(monthDay(local(2026, 2, 17)));
    expect(dueDateLabel(local(2027, 0, 20), now)).toBe(
      local(2027, 0, 20).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }),
    );
  });

  it("titles weeks within a month, across months and across years", () => {
    const md = (m: number, d: number, y = 2026) => monthDay(local(y, m, d));
    expect(weekRangeTitle(local(2026, 2, 1))).toBe(`${md(2, 1)} – 7, 2026`);
    expect(weekRangeTitle(local(2026, 2, 29))).toBe(`${md(2, 29)} – ${md(3, 4)}, 2026`);
    expect(weekRangeTitle(local(2026, 11, 27))).toBe(`${md(11, 27)}, 2026 – ${md(0, 2, 2027)}, 2027`);
  });
});
