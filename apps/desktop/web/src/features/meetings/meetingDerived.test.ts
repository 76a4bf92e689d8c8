import { describe, expect, it } from "vitest";
import {
  dateBucket,
  groupMeetings,
  meetingCountLabel,
  meetingMinutes,
  meetingPageKind,
  meetingStats,
  toTranscriptLine,
  visibleMeetings,
} from "./meetingDerived";
import type { Meeting, MeetingStatus } from "./meetingTypes";

const NOW = new Date(2026, 2, 31, 10, 0); // 31 March, the day after the spring change in Berlin

function daysFromNow(days: number, hour = 9): Date {
  return new Date(NOW.getFullYear(), NOW.getMonth(), NOW.getDate() + days, hour);
}

function meeting(id: string, fields: Partial<Meeting> = {}): Meeting {
  return { id, owner_id: "u", title: id, kind: "meeting", status: "completed", created_at: NOW.toISOString(), ...fields };
}

describe("date buckets", () => {
  it.each([
    [0, "Today"],
    [1, "Tomorrow"],
    [2, "This week"],
    [6, "This week"],
    [7, "Later this month"],
    [29, "Later this month"],
    [30, "Further out"],
    [-1, "Yesterday"],
    [-6, "Earlier this week"],
    [-7, "Earlier this month"],
    [-29, "Earlier this month"],
    [-30, "Last 3 months"],
    [-89, "Last 3 months"],
    [-90, "Older"],
  ])("%i days away is %s", (days, bucket) => {
    // Late evening and early morning: the bucket follows local calendar days, across the DST change.
    expect(dateBucket(daysFromNow(days, 23), NOW)).toBe(bucket);
    expect(dateBucket(daysFromNow(days, 0), NOW)).toBe(bucket);
  });

  it("groups in the fixed order, leaves empty groups out and sorts newest first", () => {
    const meetings = [
      meeting("old", { recording_started_at: daysFromNow(-200).toISOString() }),
      meeting("today-early", { recording_started_at: daysFromNow(0, 8).toISOString() }),
      meeting("soon", { starts_at: daysFromNow(1).toISOString(), recording_started_at: null, status: "scheduled" }),
      meeting("today-late", { recording_started_at: daysFromNow(0, 9).toISOString() }),
    ];
    const groups = groupMeetings(visibleMeetings(meetings, "All", ""), NOW);
    expect(groups.map((group) => [group.label, group.meetings.map((m) => m.id)])).toEqual([
      ["Today", ["today-late", "today-early"]],
      ["Tomorrow", ["soon"]],
      ["Older", ["old"]],
    ]);
    expect([meetingCountLabel(1), meetingCountLabel(2)]).toEqual(["1 meeting", "2 meetings"]);
  });
});

describe("meeting values", () => {
  it.each([
    [null, null],
    [0, null],
    [20, 1],
    [89, 1],
    [90, 2],
    [3600, 60],
  ])("duration %s s shows %s minutes", (seconds, minutes) => {
    expect(meetingMinutes(meeting("m", { duration_seconds: seconds }))).toBe(minutes);
  });

  it("filters by state and searches title and description together", () => {
    const meetings = [
      meeting("a", { title: "Acme sync", status: "recording" }),
      meeting("b", { title: "Budget", description: "with ACME finance", status: "completed" }),
      meeting("c", { title: "Hiring", status: "paused" }),
      meeting("d", { title: "Old", status: "failed" }),
    ];
    expect(visibleMeetings(meetings, "Active", "").map((m) => m.id).sort()).toEqual(["a", "c"]);
    expect(visibleMeetings(meetings, "Recorded", "").map((m) => m.id)).toEqual(["b"]);
    expect(visibleMeetings(meetings, "All", "  acme ").map((m) => m.id).sort()).toEqual(["a", "b"]);
    expect(visibleMeetings(meetings, "All", "sync budget")).toEqual([]);
    expect(meetingStats([...meetings, meeting("e", { duration_seconds: 20 })])).toEqual({
      recordings: 2,
      minutesCaptured: 1,
      active: 2,
    });
  });

  it.each<[MeetingStatus | null, string]>([
    [null, "missing"],
    ["processing", "processing"],
    ["completed", "detail"],
    ["failed", "detail"],
    ["scheduled", "detail"],
    ["discarded", "detail"],
    ["recording", "live"],
    ["paused", "live"],
  ])("a meeting in %s shows the %s page", (status, page) => {
    expect(meetingPageKind(status ? meeting("m", { status }) : null)).toBe(page);
  });

  it("maps transcript rows to lines with their speaker and source", () => {
    const row = { meeting_id: "m", chunk_index: 0, start_ms: null, end_ms: null, text: "hi" };
    expect(toTranscriptLine({ ...row, source: null, speaker_label: null }, "Ada")).toMatchObject({
      speaker: "Ada",
      source: "mixed",
      startMs: 0,
    });
    expect(toTranscriptLine({ ...row, source: "system", speaker_label: null }, "Ada").speaker).toBe("Other");
    expect(toTranscriptLine({ ...row, source: "mic", speaker_label: "You" }, "Ada").speaker).toBe("You");
  });
});
