// Turning an action item into a task and a calendar block, once. What was made is recorded
// per item, and looked up by the item's id before making anything, so that a retry after a
// failure (or the voice-memo auto-apply on a later visit) completes the rest instead of
// making a second task or block.
import type { ActionItemDraft } from "./actionDrafts";
import { calendarSwitchOn } from "./actionDrafts";
import { addMinutes, defaultCalendarSlot, dueAtToIso, hasTimeOfDay } from "./dueDates";

export interface CreatedFor {
  taskId: string | null;
  eventId: string | null;
}

/** What accepting needs from the task and calendar stores and the backend. */
export interface AcceptPorts {
  addTask: (input: {
    title: string;
    dueAt: Date | null;
    dueIsDateOnly: boolean;
    priority: "high" | "medium" | "low";
    source: "meeting";
    sourceLabel: string;
    sourceMeetingId: string;
    sourceActionItemId: string;
  }) => Promise<{ id: string }>;
  addEvent: (input: {
    title: string;
    notes: string | null;
    startsAt: Date;
    endsAt: Date;
    sourceMeetingId: string;
    sourceActionItemId: string;
  }) => Promise<{ id: string }>;
  eventsOverlapping: (start: Date, end: Date) => { title: string }[];
  /** The task and event already made for an item on an earlier visit. */
  findCreated: (actionItemId: string) => Promise<CreatedFor>;
  markAccepted: (draft: ActionItemDraft, taskId: string | null) => Promise<{ error: string | null }>;
}

/** Per page instance: what was made for which item. */
export type CreatedLedger = Map<string, CreatedFor>;

async function createdSoFar(ports: AcceptPorts, ledger: CreatedLedger, itemId: string): Promise<CreatedFor> {
  const known = ledger.get(itemId);
  if (known) return known;
  const found = await ports.findCreated(itemId);
  ledger.set(itemId, found);
  return found;
}

function taskInput(draft: ActionItemDraft, meetingTitle: string, meetingId: string) {
  return {
    title: draft.item.title,
    dueAt: draft.dueAt,
    dueIsDateOnly: draft.dueAt !== null && !hasTimeOfDay(draft.dueAt),
    priority: draft.priority,
    source: "meeting" as const,
    sourceLabel: meetingTitle,
    sourceMeetingId: meetingId,
    sourceActionItemId: draft.item.id,
  };
}

export function conflictText(titles: string[]): string {
  const shown = titles.slice(0, 2).map((t) => `"${t}"`).join(", ");
  return `${shown}${titles.length > 2 ? " (+more)" : ""} overlap this slot.`;
}

export interface AcceptResult {
  ok: boolean;
  taskId: string | null;
  eventId: string | null;
  /** Text for the "Couldn't save action item" toast when the row update failed. */
  saveError: string | null;
  conflicts: string[];
}

/** Accepts one draft as the user set it up; throws when making the task or block failed. */
export async function acceptDraft(
  ports: AcceptPorts,
  ledger: CreatedLedger,
  draft: ActionItemDraft,
  meeting: { id: string; title: string },
): Promise<AcceptResult> {
  const created = await createdSoFar(ports, ledger, draft.item.id);
  let conflicts: string[] = [];
  if (draft.destinations.task && !created.taskId) {
    created.taskId = (await ports.addTask(taskInput(draft, meeting.title, meeting.id))).id;
  }
  if (calendarSwitchOn(draft) && !created.eventId) {
    const startsAt = draft.dueAt && hasTimeOfDay(draft.dueAt) ? draft.dueAt : defaultCalendarSlot(draft.dueAt);
    const endsAt = addMinutes(startsAt, 60);
    conflicts = ports.eventsOverlapping(startsAt, endsAt).map((e) => e.title);
    created.eventId = (
      await ports.addEvent({
        title: draft.item.title,
        notes: draft.item.source_quote,
        startsAt,
        endsAt,
        sourceMeetingId: meeting.id,
        sourceActionItemId: draft.item.id,
      })
    ).id;
  }
  const { error } = await ports.markAccepted(draft, draft.destinations.task ? created.taskId : null);
  return { ok: !error, taskId: created.taskId, eventId: created.eventId, saveError: error, conflicts };
}

export interface AutoApplyOutcome {
  tasks: number;
  reminders: number;
  applied: Map<string, { calendar: boolean }>;
}

/**
 * The voice-memo auto-apply: a task for every pending non-e-mail item, and a 30-minute
 * reminder for those due at a time of day. Nothing when the user already acted on any item.
 */
export async function autoApplyVoiceMemo(
  ports: AcceptPorts,
  ledger: CreatedLedger,
  drafts: ActionItemDraft[],
  meeting: { id: string; title: string },
): Promise<AutoApplyOutcome | null> {
  if (drafts.some((d) => d.applied || d.dismissed)) return null;
  const outcome: AutoApplyOutcome = { tasks: 0, reminders: 0, applied: new Map() };
  for (const draft of drafts) {
    if (draft.item.action_type === "email") continue;
    try {
      const created = await createdSoFar(ports, ledger, draft.item.id);
      if (!created.taskId) {
        created.taskId = (await ports.addTask(taskInput(draft, meeting.title, meeting.id))).id;
        outcome.tasks += 1;
      }
      const timed = draft.dueAt !== null && hasTimeOfDay(draft.dueAt);
      if (timed && !created.eventId) {
        created.eventId = (
          await ports.addEvent({
            title: draft.item.title,
            notes: draft.item.source_quote,
            startsAt: draft.dueAt!,
            endsAt: addMinutes(draft.dueAt!, 30),
            sourceMeetingId: meeting.id,
            sourceActionItemId: draft.item.id,
          })
        ).id;
        outcome.reminders += 1;
      }
      const { error } = await ports.markAccepted(draft, created.taskId);
      if (error) throw new Error(error);
      outcome.applied.set(draft.item.id, { calendar: created.eventId !== null });
    } catch (error) {
      console.error("solo auto-apply failed for item", draft.item.id, error);
    }
  }
  return outcome;
}

export function voiceMemoToastText(tasks: number, reminders: number): string {
  const t = `${tasks} ${tasks === 1 ? "task" : "tasks"}`;
  return reminders > 0 ? `${t} · ${reminders} ${reminders === 1 ? "reminder" : "reminders"}` : t;
}

/** The row update of an accept: the draft's edits travel with it. */
export function acceptedPatch(draft: ActionItemDraft, taskId: string | null, now: Date = new Date()) {
  return {
    state: "accepted",
    accepted_at: now.toISOString(),
    priority: draft.priority,
    proposed_due_at: dueAtToIso(draft.dueAt),
    task_id: taskId,
  };
}
