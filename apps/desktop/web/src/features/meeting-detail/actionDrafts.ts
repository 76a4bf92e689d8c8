// Action items as the page edits them before accepting: due date, priority, destinations.
import { parseDueAt } from "./dueDates";

export type Priority = "high" | "medium" | "low";

export interface ActionItem {
  id: string;
  meeting_id: string;
  title: string;
  action_type: string | null;
  recipient_name: string | null;
  recipient_email: string | null;
  proposed_owner: string | null;
  proposed_due_at: string | null;
  priority: Priority | string | null;
  state: string | null;
  source_quote: string | null;
  accepted_at: string | null;
  dismissed_at: string | null;
  task_id: string | null;
  created_at: string;
}

export interface ActionItemDraft {
  item: ActionItem;
  dueAt: Date | null;
  priority: Priority;
  destinations: { task: boolean; calendar: boolean };
  applied: boolean;
  dismissed: boolean;
}

export const isEmailItem = (item: ActionItem) => item.action_type === "email";

function priorityOf(value: unknown): Priority {
  return value === "high" || value === "low" ? value : "medium";
}

export function newDraft(item: ActionItem): ActionItemDraft {
  const priority = priorityOf(item.priority);
  return {
    item,
    dueAt: parseDueAt(item.proposed_due_at),
    priority,
    destinations: { task: true, calendar: priority === "high" },
    applied: item.state === "accepted",
    dismissed: item.state === "dismissed",
  };
}

/** New drafts for new items; a known item keeps its draft (and the user's edits). */
export function syncDrafts(previous: ActionItemDraft[], items: ActionItem[]): ActionItemDraft[] {
  const known = new Map(previous.map((draft) => [draft.item.id, draft]));
  return items.map((item) => known.get(item.id) ?? newDraft(item));
}

export const isPending = (d: ActionItemDraft) => !d.applied && !d.dismissed;

export function draftCounts(drafts: ActionItemDraft[]): { pending: number; accepted: number } {
  return { pending: drafts.filter(isPending).length, accepted: drafts.filter((d) => d.applied).length };
}

/**
 * The calendar switch shows on only with a due date and is disabled without one, so a
 * block is made only when the user can see it switched on.
 */
export function calendarSwitchOn(draft: ActionItemDraft): boolean {
  return draft.destinations.calendar && draft.dueAt !== null;
}
