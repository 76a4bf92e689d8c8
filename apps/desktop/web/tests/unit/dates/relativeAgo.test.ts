// Runs under several time zones (see vitest.config.ts).
import { describe, expect, it } from "vitest";
import { relativeAgo } from "../../../src/lib/dates";

describe("relativeAgo", () => {
  // Monday 9 March 2026, noon local time; the United States changed clocks the day before.
  const now = new Date(2026, 2, 9, 12, 0);
  const before = (ms: number) => new Date(now.getTime() - ms);
  const MIN = 60_000;

  it.each([
    ["29 seconds", before(29_000), "just now"],
    ["30 seconds (rounds to a minute)", before(30_000), "1m ago"],
    ["a time in the future", before(-5 * MIN), "just now"],
    ["59 minutes", before(59 * MIN), "59m ago"],
    ["59.5 minutes (rounds to an hour)", before(59.5 * MIN), "1h ago"],
    ["5 hours 29 minutes", before(329 * MIN), "5h ago"],
    ["5 hours 30 minutes (rounds to six)", before(330 * MIN), "Today"],
    ["late last night, over a clock change", new Date(2026, 2, 8, 23, 0), "Yesterday"],
  ])("%s ago", (_name, value, expected) => {
    expect(relativeAgo(value, now)).toBe(expected);
  });

  it("reads ISO text and gives nothing for what it cannot read", () => {
    expect(relativeAgo(before(3 * MIN).toISOString(), now)).toBe("3m ago");
    for (const unreadable of [null, undefined, "", "not a time"]) expect(relativeAgo(unreadable, now)).toBe("");
  });

  it("gives the short month and day before yesterday (weekday names are for days ahead)", () => {
    for (const old of [new Date(2026, 2, 4, 9, 0), new Date(2026, 1, 20, 8, 0)]) {
      expect(relativeAgo(old, now)).toBe(old.toLocaleDateString(undefined, { month: "short", day: "numeric" }));
    }
  });
});
