export type TaskPriority = "high" | "medium" | "low";
export type TaskStatus = "open" | "done" | "dismissed";

/** A row of "tasks". */
export interface TaskRow {
  id: string;
  owner_id?: string;
  title: string;
  notes: string | null;
  due_at: string | null;
  due_is_date_only: boolean | null;
  priority: TaskPriority;
  state: TaskStatus;
  completed_at?: string | null;
  source_meeting_id: string | null;
  source_action_item_id: string | null;
  linked_calendar_event_id: string | null;
  created_at?: string;
}

export interface Task {
  id: string;
  title: string;
  notes: string | null;
  source: "meeting" | "manual";
  sourceLabel: string;
  sourceMeetingId?: string;
  sourceActionItemId?: string;
  dueAt?: Date;
  dueIsDateOnly: boolean;
  priority: TaskPriority;
  status: TaskStatus;
  calendarEventId?: string;
  syncedToCalendar: boolean;
}

export function taskFromRow(row: TaskRow, meetingTitles?: Map<string, string>): Task {
  const fromMeeting = Boolean(row.source_meeting_id);
  return {
    id: row.id,
    title: row.title,
    notes: row.notes ?? null,
    source: fromMeeting ? "meeting" : "manual",
    sourceLabel: fromMeeting
      ? (meetingTitles?.get(row.source_meeting_id!) ?? "From a meeting")
      : "You added this",
    sourceMeetingId: row.source_meeting_id ?? undefined,
    sourceActionItemId: row.source_action_item_id ?? undefined,
    dueAt: row.due_at ? new Date(row.due_at) : undefined,
    dueIsDateOnly: Boolean(row.due_is_date_only),
    priority: row.priority,
    status: row.state,
    calendarEventId: row.linked_calendar_event_id ?? undefined,
    syncedToCalendar: Boolean(row.linked_calendar_event_id),
  };
}

export type ActionItemState = "pending" | "accepted" | "dismissed";

/** A row of "action_items" with its meeting's title. */
export interface ActionItem {
  id: string;
  title: string;
  state: ActionItemState;
  priority: TaskPriority;
  proposed_due_at: string | null;
  proposed_owner: string | null;
  accepted_at: string | null;
  dismissed_at: string | null;
  meeting_id: string | null;
  created_at: string;
  meetings?: { title: string | null } | null;
}
