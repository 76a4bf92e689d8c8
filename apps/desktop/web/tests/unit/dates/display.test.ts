// Runs under several time zones (see vitest.config.ts).
import { describe, expect, it } from "vitest";
import { formatLocalDate, formatMonthDay, formatShortDate } from "../../../src/lib/dates";

describe("display dates", () => {
  it("shows the local calendar day of an instant, even just after local midnight", () => {
    const justAfterMidnight = new Date(2026, 11, 17, 0, 30);
    const iso = justAfterMidnight.toISOString();
    expect(formatShortDate(iso)).toBe(justAfterMidnight.toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }));
    expect(formatShortDate(justAfterMidnight.getTime())).toContain("17");
    expect(formatMonthDay(iso)).toContain("17");
    expect(formatLocalDate(iso)).toContain("17");
  });

  it.each([null, undefined, "", 0, "not a date"])("shows nothing for %o", (value) => {
    expect([formatLocalDate(value), formatShortDate(value), formatMonthDay(value)]).toEqual(["", "", ""]);
  });
});
