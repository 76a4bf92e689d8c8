// Every decision about due dates is taken on the local clock: these run under several zones.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newDraft, type ActionItem } from "../../../src/features/meeting-detail/actionDrafts";
import { acceptDraft, type AcceptPorts } from "../../../src/features/meeting-detail/acceptItem";
import {
  defaultCalendarSlot,
  dueAtToIso,
  fromDateTimeLocalValue,
  hasTimeOfDay,
  nextWeekdayNineAm,
  parseDueAt,
  toDateTimeLocalValue,
} from "../../../src/features/meeting-detail/dueDates";

const ZONES = ["UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Auckland", "Europe/Berlin"];
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);

function item(patch: Partial<ActionItem>): ActionItem {
  return {
    id: "item-1", meeting_id: "m-1", title: "Send the deck", action_type: "task", recipient_name: null,
    recipient_email: null, proposed_owner: null, proposed_due_at: null, priority: "high", state: null,
    source_quote: "I'll send the deck", accepted_at: null, dismissed_at: null, task_id: null, created_at: "2026-12-16T10:00:00Z",
    ...patch,
  };
}

function recordingPorts() {
  const events: { startsAt: Date; endsAt: Date }[] = [];
  const ports: AcceptPorts = {
    addTask: async () => ({ id: "task-1" }),
    addEvent: async (input) => (events.push(input), { id: `event-${events.length}` }),
    eventsOverlapping: () => [],
    findCreated: async () => ({ taskId: null, eventId: null }),
    markAccepted: async () => ({ error: null }),
  };
  return { ports, events };
}

for (const zone of ZONES) {
  describe(`due dates in ${zone}`, () => {
    const before = process.env.TZ;
    beforeAll(() => void (process.env.TZ = zone));
    afterAll(() => void (process.env.TZ = before));

    it("reads a time of day on the local clock: a 17:00 pick is timed, local midnight is a bare date", () => {
      expect(hasTimeOfDay(local(2026, 12, 18, 17))).toBe(true);
      expect(hasTimeOfDay(local(2026, 12, 18, 0, 30))).toBe(true);
      expect(hasTimeOfDay(local(2026, 12, 18))).toBe(false);
    });

    it("keeps a bare stored date on its calendar day, and writes it back unchanged", () => {
      for (const stored of ["2026-12-18", "2026-12-18T00:00:00Z", "2026-12-18T00:00:00.000Z", "2026-12-18T00:00:00+00:00"]) {
        const due = parseDueAt(stored)!;
        expect([due.getFullYear(), due.getMonth() + 1, due.getDate(), hasTimeOfDay(due)]).toEqual([2026, 12, 18, false]);
        expect(dueAtToIso(due)).toBe("2026-12-18T00:00:00.000Z");
      }
      const timed = parseDueAt("2026-12-18T16:30:00Z")!;
      expect(timed.getTime()).toBe(Date.UTC(2026, 11, 18, 16, 30));
      expect(dueAtToIso(timed)).toBe("2026-12-18T16:30:00.000Z");
      expect(parseDueAt("soon")).toBeNull();
    });

    it("puts the default block at 09:00 local on the due date, else tomorrow", () => {
      expect(defaultCalendarSlot(local(2026, 12, 18))).toEqual(local(2026, 12, 18, 9));
      expect(defaultCalendarSlot(null, local(2026, 12, 31, 23, 50))).toEqual(local(2027, 1, 1, 9));
    });

    it("schedules follow-ups on the next weekday at 09:00 from Thursday through Sunday", () => {
      // 17 Dec 2026 is a Thursday.
      const cases: [Date, Date][] = [
        [local(2026, 12, 17, 8), local(2026, 12, 18, 9)],
        [local(2026, 12, 18, 23, 59), local(2026, 12, 21, 9)],
        [local(2026, 12, 19, 12), local(2026, 12, 21, 9)],
        [local(2026, 12, 20, 0, 1), local(2026, 12, 21, 9)],
      ];
      for (const [now, expected] of cases) expect(nextWeekdayNineAm(now)).toEqual(expected);
    });

    it("round-trips the local date-time input value", () => {
      const at = local(2026, 3, 5, 7, 4);
      expect(toDateTimeLocalValue(at)).toBe("2026-03-05T07:04");
      expect(fromDateTimeLocalValue("2026-03-05T07:04")).toEqual(at);
      expect(fromDateTimeLocalValue("")).toBeNull();
    });

    it("blocks a 17:00 pick at 17:00 and a bare stored date at 09:00 local on that day", async () => {
      const { ports, events } = recordingPorts();
      const picked = { ...newDraft(item({})), dueAt: local(2026, 12, 18, 17) };
      await acceptDraft(ports, new Map(), picked, { id: "m-1", title: "Sync" });
      const bare = newDraft(item({ id: "item-2", proposed_due_at: "2026-12-18T00:00:00Z" }));
      await acceptDraft(ports, new Map(), bare, { id: "m-1", title: "Sync" });
      expect(events.map((e) => [e.startsAt, e.endsAt.getTime() - e.startsAt.getTime()])).toEqual([
        [local(2026, 12, 18, 17), 3_600_000],
        [local(2026, 12, 18, 9), 3_600_000],
      ]);
    });
  });
}
