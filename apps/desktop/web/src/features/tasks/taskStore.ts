// The user's own tasks, kept live by a realtime channel. The rows are kept as the backend
// has them; `tasks` is their mapped form, newest first.
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { liveRows } from "../../stores/liveRows";
import { settingMapped, signedInLifecycle, signedInUserId } from "../../stores/signedInRows";
import { Toasts } from "../../stores/toastStore";
import { taskFromRow, type Task, type TaskPriority, type TaskRow, type TaskStatus } from "./types";

const MAX_ROWS = 500;

export interface NewTask {
  title: string;
  notes?: string | null;
  dueAt?: Date | null;
  dueIsDateOnly?: boolean;
  priority?: TaskPriority;
  sourceMeetingId?: string;
  sourceActionItemId?: string;
  sourceLabel?: string;
}

export type TaskPatch = Partial<Pick<Task, "title" | "notes" | "priority" | "status" | "dueIsDateOnly">> & {
  dueAt?: Date | null;
};

type StoredRow = TaskRow & Record<string, unknown>;

interface TaskState {
  /** The backend rows behind `tasks`. */
  rows: StoredRow[];
  tasks: Task[];
  isLoading: boolean;
  lastError: string | null;
  /** A load answered the rows shown (false from the start and after a clear). */
  loaded: boolean;
  load: () => Promise<void>;
  subscribe: () => () => void;
  clear: () => void;
  addTask: (input: NewTask) => Promise<Task>;
  setStatus: (id: string, status: TaskStatus) => Promise<void>;
  toggleTask: (id: string) => Promise<void>;
  setDueAt: (id: string, dueAt: Date | null) => Promise<void>;
  setPriority: (id: string, priority: TaskPriority) => Promise<void>;
  updateTask: (id: string, patch: TaskPatch) => Promise<void>;
  deleteTask: (id: string) => Promise<void>;
}

/**
 * Meeting titles of the last load, and labels given by whoever added a task: the signed-in
 * user's, forgotten with the tasks (`generation` voids a title read still running).
 */
const meetingTitles = new Map<string, string>();
const givenLabels = new Map<string, string>();
let generation = 0;

function toTask(row: StoredRow): Task {
  const task = taskFromRow(row, meetingTitles);
  const label = givenLabels.get(row.id);
  return label ? { ...task, sourceLabel: label } : task;
}

const createdTime = (row: StoredRow) => (row.created_at ? new Date(row.created_at).getTime() : Number.POSITIVE_INFINITY);

export const useTaskStore = create<TaskState>((set, get) => {
  const setRows = settingMapped<TaskState, StoredRow, Task>(set, "rows", "tasks", toTask);
  const rows = liveRows<TaskState, StoredRow, "rows">(setRows, get, {
    key: "rows",
    table: "tasks",
    noun: "tasks",
    scopeColumn: "owner_id",
    refine: (query) => query.neq("state", "dismissed").order("created_at", { ascending: false }).limit(MAX_ROWS),
    // Newest first; a row added here before the backend stamped it counts as newest.
    compare: (a, b) => createdTime(b) - createdTime(a),
  });

  async function loadMeetingTitles(): Promise<void> {
    const ids = [...new Set(get().rows.map((row) => row.source_meeting_id).filter((id): id is string => Boolean(id)))];
    if (ids.length === 0) return;
    const mine = generation;
    const { data, error } = await BackendClient.from("meetings").select("id, title").in("id", ids);
    if (mine !== generation) return;
    if (error) throw new Error(`Couldn't load the tasks' meetings: ${errorMessage(error)}`);
    for (const meeting of (data ?? []) as { id: string; title: string | null }[]) {
      if (meeting.title) meetingTitles.set(meeting.id, meeting.title);
    }
    setRows({ rows: get().rows });
  }

  const write = async (id: string, columns: Partial<StoredRow>, failureTitle: string) => {
    await rows.update(id, columns, failureTitle);
  };

  const lifecycle = signedInLifecycle(rows, set, loadMeetingTitles);

  return {
    rows: [],
    tasks: [],
    isLoading: false,
    lastError: null,
    loaded: false,

    ...lifecycle,
    clear: () => {
      generation++;
      meetingTitles.clear();
      givenLabels.clear();
      lifecycle.clear();
    },

    addTask: async (input) => {
      const userId = await signedInUserId();
      if (!userId) {
        Toasts.error("Couldn't add task", "Not signed in");
        throw new Error("Not signed in");
      }
      const id = crypto.randomUUID();
      if (input.sourceLabel) givenLabels.set(id, input.sourceLabel);
      try {
        const stored = await rows.insert(
          {
            id,
            owner_id: userId,
            title: input.title,
            notes: input.notes ?? null,
            due_at: input.dueAt ? input.dueAt.toISOString() : null,
            due_is_date_only: input.dueIsDateOnly ?? false,
            priority: input.priority ?? "medium",
            state: "open",
            source_meeting_id: input.sourceMeetingId ?? null,
            source_action_item_id: input.sourceActionItemId ?? null,
          },
          "Couldn't add task",
        );
        return toTask(stored);
      } catch (error) {
        givenLabels.delete(id);
        throw error;
      }
    },

    setStatus: (id, status) =>
      write(id, { state: status, completed_at: status === "done" ? new Date().toISOString() : null }, "Couldn't update task"),

    toggleTask: async (id) => {
      const task = get().tasks.find((candidate) => candidate.id === id);
      if (task) await get().setStatus(id, task.status === "done" ? "open" : "done");
    },

    setDueAt: (id, dueAt) => write(id, { due_at: dueAt ? dueAt.toISOString() : null }, "Couldn't update due date"),

    setPriority: (id, priority) => write(id, { priority }, "Couldn't update priority"),

    updateTask: async (id, patch) => {
      const columns: Partial<StoredRow> = {};
      if (patch.title !== undefined) columns.title = patch.title;
      if (patch.notes !== undefined) columns.notes = patch.notes;
      if (patch.priority !== undefined) columns.priority = patch.priority;
      if (patch.status !== undefined) columns.state = patch.status;
      if (patch.dueIsDateOnly !== undefined) columns.due_is_date_only = patch.dueIsDateOnly;
      if ("dueAt" in patch) columns.due_at = patch.dueAt ? patch.dueAt.toISOString() : null;
      if (Object.keys(columns).length === 0) return;
      await write(id, columns, "Couldn't update task");
    },

    deleteTask: async (id) => {
      await rows.remove(id, "Couldn't delete task");
    },
  };
});
