import { describe, expect, it, vi } from "vitest";
import { draftCounts, newDraft, syncDrafts, type ActionItem } from "./actionDrafts";
import { acceptDraft, autoApplyVoiceMemo, conflictText, voiceMemoToastText, type AcceptPorts } from "./acceptItem";
import { blankEmailBody, buildFollowUpText } from "./followUp";
import { resolveRecipientEmail } from "./recipients";
import { applyFindingChange, InFlight, normalizeCitations, type ResearchFinding } from "./research";

function item(id: string, patch: Partial<ActionItem> = {}): ActionItem {
  return {
    id, meeting_id: "m-1", title: `Item ${id}`, action_type: "task", recipient_name: null, recipient_email: null,
    proposed_owner: null, proposed_due_at: null, priority: "medium", state: null, source_quote: null,
    accepted_at: null, dismissed_at: null, task_id: null, created_at: "2026-12-16T10:00:00Z", ...patch,
  };
}

describe("buildFollowUpText", () => {
  it("leaves out dismissed items and empty sections and always closes the same way", () => {
    const drafts = [
      { title: "Send deck", proposedOwner: "Ada", dueAt: new Date(2026, 11, 18, 17), dismissed: false },
      { title: "Dropped", proposedOwner: null, dueAt: null, dismissed: true },
      { title: "Book room", proposedOwner: null, dueAt: null, dismissed: false },
    ];
    const due = new Date(2026, 11, 18).toLocaleDateString(undefined, { month: "short", day: "numeric" });
    expect(buildFollowUpText({ summaryText: "We agreed.", decisions: ["Ship it"], drafts, openQuestions: [] })).toBe(
      ["We agreed.", "", "Decisions:", "• Ship it", "", "Action items:", `• Send deck (Ada) — due ${due}`, "• Book room", "", "Let me know if I missed anything."].join("\n"),
    );
    expect(buildFollowUpText({ summaryText: null, decisions: [], drafts: [drafts[1]], openQuestions: ["Budget?"] })).toBe(
      "Open questions:\n• Budget?\n\nLet me know if I missed anything.",
    );
  });

  it("greets the recipient by first name in the blank e-mail", () => {
    expect(blankEmailBody("Grace Hopper", "Send the notes")).toBe("Hi Grace,\n\nSend the notes\n\nBest,");
    expect(blankEmailBody(null, "Send the notes")).toBe("Hi,\n\nSend the notes\n\nBest,");
  });
});

describe("resolveRecipientEmail", () => {
  const people = [
    { name: "Jordan Lee", email: "jordan@x.io" },
    { name: "Dan Smith", email: " DAN@X.IO " },
    { name: "Grace", email: "" },
    "not a participant",
    { name: "Grace Hopper", email: "grace@navy.mil" },
  ];
  it.each([
    ["Dan", "dan@x.io"],
    ["dan smith", "dan@x.io"],
    ["Jordan", "jordan@x.io"],
    ["Mr Dan Smith Jr", "dan@x.io"],
    ["Grace", "grace@navy.mil"],
    ["Jord", null],
    ["Smith Dan", null],
    ["  ", null],
  ])("%s → %s", (name, expected) => {
    expect(resolveRecipientEmail(people, name)).toBe(expected);
  });
  it("answers nothing without participants or a name", () => {
    expect(resolveRecipientEmail(null, "Dan")).toBeNull();
    expect(resolveRecipientEmail(people, null)).toBeNull();
  });
});

describe("action item drafts", () => {
  it("keeps the user's edits across a reload, adds new items and drops vanished ones", () => {
    const first = syncDrafts([], [item("a", { priority: "high" }), item("b")]);
    expect(first.map((d) => d.destinations)).toEqual([{ task: true, calendar: true }, { task: true, calendar: false }]);
    const edited = [{ ...first[0], priority: "low" as const }, first[1]];
    const next = syncDrafts(edited, [item("a", { title: "renamed" }), item("c", { state: "accepted" })]);
    expect(next.map((d) => [d.item.id, d.item.title, d.priority, d.applied])).toEqual([
      ["a", "Item a", "low", false],
      ["c", "Item c", "medium", true],
    ]);
  });

  it("counts e-mail items as pending", () => {
    const drafts = [item("a", { action_type: "email" }), item("b", { state: "accepted" }), item("c", { state: "dismissed" })].map(newDraft);
    expect(draftCounts(drafts)).toEqual({ pending: 1, accepted: 1 });
  });
});

function fakePorts(overrides: Partial<AcceptPorts> = {}) {
  let taskSeq = 0;
  let eventSeq = 0;
  const calls = { tasks: 0, events: 0, marks: 0 };
  const ports: AcceptPorts = {
    addTask: async () => (calls.tasks++, { id: `task-${++taskSeq}` }),
    addEvent: async () => (calls.events++, { id: `event-${++eventSeq}` }),
    eventsOverlapping: () => [],
    findCreated: async () => ({ taskId: null, eventId: null }),
    markAccepted: async () => (calls.marks++, { error: null }),
    ...overrides,
  };
  return { ports, calls };
}

describe("accepting an action item", () => {
  const meeting = { id: "m-1", title: "Sync" };

  it("makes no calendar block when the switch is off for want of a due date", async () => {
    const { ports, calls } = fakePorts();
    await acceptDraft(ports, new Map(), newDraft(item("a", { priority: "high" })), meeting);
    expect(calls).toEqual({ tasks: 1, events: 0, marks: 1 });
  });

  it("completes the rest on a retry instead of making the task again", async () => {
    let failOnce = true;
    const { ports, calls } = fakePorts({
      addEvent: async () => {
        if (failOnce) {
          failOnce = false;
          throw new Error("network down");
        }
        return { id: "event-1" };
      },
    });
    const ledger = new Map();
    const draft = newDraft(item("a", { priority: "high", proposed_due_at: "2026-12-18T15:00:00Z" }));
    await expect(acceptDraft(ports, ledger, draft, meeting)).rejects.toThrow("network down");
    const retry = await acceptDraft(ports, ledger, draft, meeting);
    expect(retry).toMatchObject({ ok: true, taskId: "task-1", eventId: "event-1" });
    expect(calls.tasks).toBe(1);
  });

  it("finds what an earlier visit made before making anything", async () => {
    const findCreated = vi.fn(async () => ({ taskId: "task-old", eventId: "event-old" }));
    const { ports, calls } = fakePorts({ findCreated });
    const draft = newDraft(item("a", { priority: "high", proposed_due_at: "2026-12-18T15:00:00Z" }));
    const result = await acceptDraft(ports, new Map(), draft, meeting);
    expect(result).toMatchObject({ taskId: "task-old", eventId: "event-old" });
    expect(calls).toEqual({ tasks: 0, events: 0, marks: 1 });
  });

  it("reports a row-update error for the toast, and the overlapping titles", async () => {
    const { ports } = fakePorts({
      markAccepted: async () => ({ error: "row locked" }),
      eventsOverlapping: () => [{ title: "A" }, { title: "B" }, { title: "C" }],
    });
    const draft = newDraft(item("a", { priority: "high", proposed_due_at: "2026-12-18T15:00:00Z" }));
    const result = await acceptDraft(ports, new Map(), draft, meeting);
    expect(result).toMatchObject({ ok: false, saveError: "row locked", conflicts: ["A", "B", "C"] });
    expect(conflictText(result.conflicts)).toBe('"A", "B" (+more) overlap this slot.');
    expect(conflictText(["A"])).toBe('"A" overlap this slot.');
  });

  it("auto-applies a voice memo: tasks for non-e-mail items, reminders only for timed ones", async () => {
    const { ports, calls } = fakePorts();
    const drafts = [
      item("a", { proposed_due_at: "2026-12-18T15:30:00Z" }),
      item("b", { proposed_due_at: "2026-12-18" }),
      item("c", { action_type: "email" }),
    ].map(newDraft);
    const outcome = await autoApplyVoiceMemo(ports, new Map(), drafts, meeting);
    expect([outcome!.tasks, outcome!.reminders, calls.events]).toEqual([2, 1, 1]);
    expect(voiceMemoToastText(2, 1)).toBe("2 tasks · 1 reminder");
    expect(voiceMemoToastText(1, 0)).toBe("1 task");
  });

  it("leaves a voice memo alone once any item was acted on", async () => {
    const { ports, calls } = fakePorts();
    const drafts = [item("a"), item("b", { state: "dismissed" })].map(newDraft);
    expect(await autoApplyVoiceMemo(ports, new Map(), drafts, meeting)).toBeNull();
    expect(calls.tasks).toBe(0);
  });
});

describe("research", () => {
  const finding = (id: string, state = "pending") => ({ id, state }) as ResearchFinding;

  it("keeps usable citations only", () => {
    expect(normalizeCitations([{ url: "https://a.io", title: 3, cited_text: "x" }, { title: "no url" }, "s", null, [1]])).toEqual([
      { url: "https://a.io", title: "", cited_text: "x" },
    ]);
    expect(normalizeCitations("nope")).toEqual([]);
  });

  it("applies live changes: update in place, new first, delete drops", () => {
    let list = [finding("a"), finding("b")];
    list = applyFindingChange(list, { eventType: "UPDATE", new: finding("b", "done") });
    list = applyFindingChange(list, { eventType: "INSERT", new: finding("c") });
    list = applyFindingChange(list, { eventType: "DELETE", old: { id: "a" } });
    expect(list.map((f) => [f.id, f.state])).toEqual([["c", "pending"], ["b", "done"]]);
  });

  it("sends one request for two identical clicks", () => {
    const flight = new InFlight();
    expect([flight.begin("custom:q"), flight.begin("custom:q"), flight.begin("open_question:q")]).toEqual([true, false, true]);
    flight.end("custom:q");
    expect(flight.begin("custom:q")).toBe(true);
  });
});
