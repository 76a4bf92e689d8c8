import { describe, expect, it } from "vitest";
import { classifyAuthError } from "../../src/features/auth/classifyAuthError";
import { atHour, isSameLocalDay } from "../../src/lib/dates";
import { formatClock, initialsOf, relativeDayLabel } from "../../src/lib/format";
import { mergeClasses } from "../../src/lib/mergeClasses";
import { safeNextPath } from "../../src/lib/safeNextPath";

describe("formatClock", () => {
  it.each([
    [0, "0:00"],
    [59_999, "0:59"],
    [61_000, "1:01"],
    [3_599_999, "59:59"],
    [3_600_000, "1:00:00"],
    [36_061_000, "10:01:01"],
  ])("%d ms is %s", (ms, text) => expect(formatClock(ms)).toBe(text));
});

describe("relativeDayLabel", () => {
  const now = new Date(2026, 2, 10, 15, 30); // Tuesday 10 March 2026, local time
  const day = (offset: number, hour = 9) => new Date(2026, 2, 10 + offset, hour);

  it.each([
    [0, "Today"],
    [1, "Tomorrow"],
    [-1, "Yesterday"],
  ])("%d days away is %s", (offset, label) => expect(relativeDayLabel(day(offset, 23), now)).toBe(label));

  it("names the weekday from two to six days ahead, then the month and day", () => {
    expect(relativeDayLabel(day(2), now)).toBe(day(2).toLocaleDateString(undefined, { weekday: "long" }));
    expect(relativeDayLabel(day(6), now)).toBe(day(6).toLocaleDateString(undefined, { weekday: "long" }));
    expect(relativeDayLabel(day(7), now)).toBe(day(7).toLocaleDateString(undefined, { month: "short", day: "numeric" }));
    expect(relativeDayLabel(day(-2), now)).toBe(day(-2).toLocaleDateString(undefined, { month: "short", day: "numeric" }));
  });

  it("counts calendar days across a daylight-saving change", () => {
    // 29 March 2026 is a 23-hour day in much of Europe; it is still one calendar day.
    const saturday = new Date(2026, 2, 28, 12);
    expect(relativeDayLabel(new Date(2026, 2, 29, 12), saturday)).toBe("Tomorrow");
  });
});

describe("initialsOf", () => {
  it.each([
    ["Ada Lovelace", "ada@example.com", "AL"],
    ["grace brewster murray hopper", null, "GB"],
    ["  Linus  ", undefined, "L"],
    ["", "abc", "AB"],
    ["   ", "x", "X"],
    ["", "", "?"],
    [null, null, "?"],
  ])("%j with %j is %s", (name, email, initials) => expect(initialsOf(name, email)).toBe(initials));

  it("takes a name alone with the same rule", () => {
    expect(initialsOf("Marie Curie")).toBe("MC");
    expect(initialsOf("")).toBe("?");
  });
});

describe("safeNextPath", () => {
  it.each([
    ["/meetings?x=1", "/meetings?x=1"],
    ["/", "/"],
    ["//evil.example/x", "/"],
    ["//x", "/"],
    ["/\\evil.example", "/"],
    // Browsers drop tab, newline and carriage return, leaving "//evil".
    ["/\t/evil", "/"],
    ["/\n/evil", "/"],
    ["/\r/evil", "/"],
    ["/%0A/x", "/"],
    ["/%0D/x", "/"],
    ["/%0a/x", "/"],
    ["/%09/evil", "/"],
    ["/%00", "/"],
    ["/x\u007f", "/"],
    ["/meetings?q=%20space%2F", "/meetings?q=%20space%2F"],
    ["https://evil.example/", "/"],
    ["meetings", "/"],
    ["", "/"],
    [null, "/"],
    [undefined, "/"],
  ])("%j becomes %j", (input, output) => expect(safeNextPath(input)).toBe(output));
});

describe("classifyAuthError", () => {
  it.each([
    ["Invalid login credentials", "invalid_credentials"],
    ["invalid_grant", "invalid_credentials"],
    ["Email not confirmed", "email_not_confirmed"],
    ["For security purposes, rate limit exceeded", "rate_limited"],
    ["over_email_send_rate_limit", "rate_limited"],
    ["User already registered", "user_already_registered"],
    ["A user with this email address has already been registered", "user_already_registered"],
    ["Password should be at least 12 characters.", "weak_password"],
    ["Unable to validate email address: invalid format", "unknown"],
    ["Invalid email", "invalid_email"],
    ["Signups not allowed for this instance", "signup_disabled"],
    ["TypeError: Failed to fetch", "network"],
    ["Load failed", "network"],
    ["request timeout", "network"],
  ])("%j is %s", (text, kind) => expect(classifyAuthError(text).kind).toBe(kind));

  it("tests the rules in order: the first match wins", () => {
    expect(classifyAuthError("network error: invalid login credentials").kind).toBe("invalid_credentials");
  });

  it("has a message for no text at all", () => {
    expect(classifyAuthError("")).toEqual({ kind: "unknown", message: "Something went wrong. Try again." });
    expect(classifyAuthError(null)).toEqual({ kind: "unknown", message: "Something went wrong. Try again." });
  });

  it("shows an unknown text as is, cut after 200 characters", () => {
    expect(classifyAuthError("Database exploded")).toEqual({ kind: "unknown", message: "Database exploded" });
    const long = "x".repeat(250);
    expect(classifyAuthError(long).message).toBe(`${"x".repeat(200)}…`);
    expect(classifyAuthError("y".repeat(200)).message).toBe("y".repeat(200));
  });
});

describe("small helpers", () => {
  it("mergeClasses lets a later utility override a conflicting earlier one", () => {
    expect(mergeClasses("px-2 py-1", false && "hidden", "px-4")).toBe("py-1 px-4");
  });

  it("date helpers compare calendar days and set an hour", () => {
    expect(isSameLocalDay(new Date(2026, 0, 1, 0, 1), new Date(2026, 0, 1, 23, 59))).toBe(true);
    expect(isSameLocalDay(new Date(2026, 0, 1), new Date(2026, 0, 2))).toBe(false);
    const due = atHour(new Date(2026, 0, 1, 8, 45, 12, 9));
    expect([due.getHours(), due.getMinutes(), due.getSeconds(), due.getMilliseconds()]).toEqual([17, 0, 0, 0]);
  });
});
