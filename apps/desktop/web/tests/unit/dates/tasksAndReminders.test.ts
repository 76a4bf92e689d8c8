// Runs under several time zones (see vitest.config.ts).
import { describe, expect, it } from "vitest";
import { dueBucket, groupByDueBucket, taskCounters } from "../../../src/features/tasks/dueBucket";
import type { ActionItem } from "../../../src/features/tasks/types";
import { safeMeetingUrl } from "../../../src/features/calendar";
import {
  eventCandidates,
  isProbeFresh,
  looksLikeMeetingTitle,
  meetingCandidates,
  reminderDue,
} from "../../../src/features/reminders/reminderRules";

const now = new Date(2026, 2, 10, 10, 0); // Tuesday 10 March 2026, 10:00 local
const inDays = (days: number, hour = 12) => new Date(2026, 2, 10 + days, hour).toISOString();
const actionItem = (id: string, state: ActionItem["state"], due: string | null, extra: Partial<ActionItem> = {}): ActionItem => ({
  id,
  title: id,
  state,
  priority: "medium",
  proposed_due_at: due,
  proposed_owner: null,
  accepted_at: state === "accepted" ? now.toISOString() : null,
  dismissed_at: null,
  meeting_id: "m1",
  created_at: now.toISOString(),
  ...extra,
});

describe("dueBucket", () => {
  it.each([
    ["due today at 09:00, seen at 10:00", actionItem("x", "accepted", new Date(2026, 2, 10, 9).toISOString()), "Overdue"],
    ["due today at 23:00", actionItem("x", "accepted", new Date(2026, 2, 10, 23).toISOString()), "Today"],
    ["due tomorrow at 00:30", actionItem("x", "accepted", new Date(2026, 2, 11, 0, 30).toISOString()), "Tomorrow"],
    ["pending with a past date", actionItem("x", "pending", inDays(-3)), "Awaiting your call"],
    ["accepted without a date", actionItem("x", "accepted", null), "No due date"],
    ["pending without a date", actionItem("x", "pending", null), "Awaiting your call"],
    ["dismissed and overdue", actionItem("x", "dismissed", inDays(-3)), "Dismissed"],
    ["in 6 days", actionItem("x", "accepted", inDays(6)), "This week"],
    ["in 7 days", actionItem("x", "accepted", inDays(7)), "Later this month"],
    ["in 29 days", actionItem("x", "accepted", inDays(29)), "Later this month"],
    ["in 30 days", actionItem("x", "accepted", inDays(30)), "Further out"],
    // 29 March is a short day in Europe: 20 calendar days are still 20, not 19.96 rounded.
    ["across a daylight-saving change", actionItem("x", "accepted", new Date(2026, 2, 30, 0, 30).toISOString()), "Later this month"],
  ])("%s → %s", (_name, item, bucket) => expect(dueBucket(item, now)).toBe(bucket));

  it("groups in bucket order with undated items last and ties in their order", () => {
    const items = [
      actionItem("pending-late", "pending", inDays(5)),
      actionItem("pending-none", "pending", null),
      actionItem("pending-early", "pending", inDays(1)),
      actionItem("pending-none-2", "pending", null),
      actionItem("later", "accepted", inDays(3)),
      actionItem("old", "accepted", inDays(-2)),
    ];
    expect(groupByDueBucket(items, now).map((group) => [group.bucket, group.items.map((i) => i.id)])).toEqual([
      ["Overdue", ["old"]],
      ["Awaiting your call", ["pending-early", "pending-late", "pending-none", "pending-none-2"]],
      ["This week", ["later"]],
    ]);
  });

  it("counts an item due earlier today under both Today and Overdue", () => {
    const items = [
      actionItem("morning", "accepted", new Date(2026, 2, 10, 9).toISOString()),
      actionItem("gone", "dismissed", null),
      actionItem("waiting", "pending", new Date(2026, 2, 10, 9).toISOString()),
    ];
    expect(taskCounters(items, now)).toEqual({ open: 2, today: 1, overdue: 1, dismissed: 1 });
  });
});

describe("reminder windows", () => {
  const inMinutes = (minutes: number) => new Date(now.getTime() + minutes * 60_000).toISOString();

  it("reminds of a scheduled meeting once it is 5 minutes (rounded) away", () => {
    const [candidate] = meetingCandidates([{ id: "m1", title: null, starts_at: inMinutes(6) }]);
    expect(candidate).toMatchObject({ title: "Untitled meeting", variant: "plain", leadMin: 5 });
    expect(reminderDue(candidate, now)).toBeNull();
    expect(reminderDue(candidate, new Date(now.getTime() + 31_000))).toBe(5); // 5.48 min → 5
    expect(reminderDue(candidate, new Date(now.getTime() + 6 * 60_000 - 20_000))).toBe(0); // 20 s → 0
    expect(meetingCandidates([{ id: "m2", title: "x", starts_at: null }])).toEqual([]);
  });

  it("reminds of a video event 10 minutes ahead and of a plain one only by its words", () => {
    const candidates = eventCandidates([
      { id: "video", title: "Budget", notes: null, starts_at: inMinutes(9), metadata: { meeting_url: "https://zoom.us/j/1" } },
      { id: "words", title: "Weekly sync", notes: null, starts_at: inMinutes(9), metadata: {} },
      { id: "plain", title: "Dentist", notes: null, starts_at: inMinutes(9), metadata: null },
      { id: "unsafe", title: "Lunch", notes: null, starts_at: inMinutes(9), metadata: { meeting_url: "http://localhost/x" } },
    ], safeMeetingUrl);
    expect(candidates.map((c) => [c.id, c.variant, c.leadMin, c.meetingUrl])).toEqual([
      ["video", "video", 10, "https://zoom.us/j/1"],
      ["words", "plain", 5, null],
    ]);
    expect(reminderDue(candidates[0], now)).toBe(9);
    expect(reminderDue(candidates[1], now)).toBeNull();
  });

  it.each([
    ["Call with Dana", null, true],
    ["Recall the shipment", null, false],
    ["Syncing files", null, false],
    ["Team stand-up", null, true],
    ["1:1 with Sam", null, true],
    ["Budget 11:15", null, false],
    ["Lunch", "Join: https://us02web.zoom.us/j/8123", true],
    ["Lunch", "https://meet.google.com/abc-defg-hij", true],
    ["Code review", null, true],
    ["Interviewing notes", null, false],
  ])("%j / %j reads like a meeting: %s", (title, notes, expected) => expect(looksLikeMeetingTitle(title, notes)).toBe(expected));
});

describe("hardware probe freshness", () => {
  const day = 24 * 3_600_000;
  const at = now.getTime();
  it.each([
    [{ probe_version: 1, probed_at_unix_ms: at - 29 * day }, true],
    [{ probe_version: 1, probed_at_unix_ms: at - 30 * day }, false],
    [{ probe_version: 1, probed_at_unix_ms: at - 31 * day }, false],
    [{ probe_version: 2, probed_at_unix_ms: at - day }, false],
    [{ probe_version: 1, probed_at_unix_ms: at + day }, false],
    [{ probe_version: 1 }, false],
    [null, false],
  ])("%j is fresh: %s", (stored, fresh) => expect(isProbeFresh(stored, at)).toBe(fresh));
});
