// The user's own tasks, kept live by a realtime channel.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { taskFromRow, type Task, type TaskPriority, type TaskRow, type TaskStatus } from "./types";

const TABLE = "tasks";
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

interface TaskState {
  tasks: Task[];
  isLoading: boolean;
  lastError: string | null;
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

async function signedInUserId(): Promise<string | null> {
  const { data } = await BackendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

let channel: RealtimeChannel | null = null;

function dropChannel(): void {
  if (channel) void BackendClient.removeChannel(channel);
  channel = null;
}

export const useTaskStore = create<TaskState>((set, get) => {
  /** Optimistic local change, then the write; a failed write toasts and reloads. */
  async function write(id: string, local: Partial<Task>, columns: Record<string, unknown>, failureTitle: string) {
    set((state) => ({ tasks: state.tasks.map((task) => (task.id === id ? { ...task, ...local } : task)) }));
    const { error } = await BackendClient.from(TABLE).update(columns).eq("id", id);
    if (error) {
      Toasts.error(failureTitle, error.message);
      await get().load();
    }
  }

  return {
    tasks: [],
    isLoading: false,
    lastError: null,

    load: async () => {
      const userId = await signedInUserId();
      if (!userId) {
        set({ tasks: [], isLoading: false });
        return;
      }
      set({ isLoading: true });
      const { data, error } = await BackendClient.from(TABLE)
        .select("*")
        .eq("owner_id", userId)
        .neq("state", "dismissed")
        .order("created_at", { ascending: false })
        .limit(MAX_ROWS);
      if (error) {
        set({ lastError: error.message, isLoading: false });
        return;
      }
      const rows = data as TaskRow[];
      const meetingIds = [...new Set(rows.map((row) => row.source_meeting_id).filter((id): id is string => Boolean(id)))];
      const titles = new Map<string, string>();
      if (meetingIds.length > 0) {
        const { data: meetings } = await BackendClient.from("meetings").select("id, title").in("id", meetingIds);
        for (const meeting of (meetings ?? []) as { id: string; title: string | null }[]) {
          if (meeting.title) titles.set(meeting.id, meeting.title);
        }
      }
      set({ tasks: rows.map((row) => taskFromRow(row, titles)), isLoading: false, lastError: null });
    },

    subscribe: () => {
      dropChannel();
      let cancelled = false;
      void signedInUserId().then((userId) => {
        if (!userId || cancelled) return;
        const opened = BackendClient.channel(`${TABLE}:${userId}`)
          .on("postgres_changes", { event: "*", schema: "public", table: TABLE, filter: `owner_id=eq.${userId}` }, (payload) => {
            if (payload.eventType === "DELETE") {
              const id = (payload.old as Partial<TaskRow>).id;
              set((state) => ({ tasks: state.tasks.filter((task) => task.id !== id) }));
              return;
            }
            const task = taskFromRow(payload.new as TaskRow);
            set((state) =>
              state.tasks.some((existing) => existing.id === task.id)
                ? { tasks: state.tasks.map((existing) => (existing.id === task.id ? { ...existing, ...task } : existing)) }
                : { tasks: [task, ...state.tasks] },
            );
          })
          .subscribe();
        if (cancelled) void BackendClient.removeChannel(opened);
        else channel = opened;
      });
      return () => {
        cancelled = true;
        dropChannel();
      };
    },

    clear: () => {
      dropChannel();
      set({ tasks: [], isLoading: false, lastError: null });
    },

    addTask: async (input) => {
      const userId = await signedInUserId();
      if (!userId) {
        Toasts.error("Couldn't add task", "Not signed in");
        throw new Error("Not signed in");
      }
      const { data, error } = await BackendClient.from(TABLE)
        .insert({
          owner_id: userId,
          title: input.title,
          notes: input.notes ?? null,
          due_at: input.dueAt ? input.dueAt.toISOString() : null,
          due_is_date_only: input.dueIsDateOnly ?? false,
          priority: input.priority ?? "medium",
          state: "open",
          source_meeting_id: input.sourceMeetingId ?? null,
          source_action_item_id: input.sourceActionItemId ?? null,
        })
        .select("*")
        .single();
      if (error || !data) {
        const message = errorMessage(error, "Insert failed");
        Toasts.error("Couldn't add task", message);
        throw new Error(message);
      }
      const task = taskFromRow(data as TaskRow);
      if (input.sourceLabel) task.sourceLabel = input.sourceLabel;
      // The realtime channel may have delivered the row first.
      set((state) => (state.tasks.some((existing) => existing.id === task.id) ? state : { tasks: [task, ...state.tasks] }));
      return task;
    },

    setStatus: (id, status) =>
      write(
        id,
        { status },
        { state: status, completed_at: status === "done" ? new Date().toISOString() : null },
        "Couldn't update task",
      ),

    toggleTask: async (id) => {
      const task = get().tasks.find((candidate) => candidate.id === id);
      if (task) await get().setStatus(id, task.status === "done" ? "open" : "done");
    },

    setDueAt: (id, dueAt) =>
      write(id, { dueAt: dueAt ?? undefined }, { due_at: dueAt ? dueAt.toISOString() : null }, "Couldn't update due date"),

    setPriority: (id, priority) => write(id, { priority }, { priority }, "Couldn't update priority"),

    updateTask: async (id, patch) => {
      const columns: Record<string, unknown> = {};
      const local: Partial<Task> = {};
      if (patch.title !== undefined) [columns.title, local.title] = [patch.title, patch.title];
      if (patch.notes !== undefined) [columns.notes, local.notes] = [patch.notes, patch.notes];
      if (patch.priority !== undefined) [columns.priority, local.priority] = [patch.priority, patch.priority];
      if (patch.status !== undefined) [columns.state, local.status] = [patch.status, patch.status];
      if (patch.dueIsDateOnly !== undefined) [columns.due_is_date_only, local.dueIsDateOnly] = [patch.dueIsDateOnly, patch.dueIsDateOnly];
      if ("dueAt" in patch) {
        columns.due_at = patch.dueAt ? patch.dueAt.toISOString() : null;
        local.dueAt = patch.dueAt ?? undefined;
      }
      if (Object.keys(columns).length === 0) return;
      await write(id, local, columns, "Couldn't update task");
    },

    deleteTask: async (id) => {
      set((state) => ({ tasks: state.tasks.filter((task) => task.id !== id) }));
      const { error } = await BackendClient.from(TABLE).delete().eq("id", id);
      if (error) {
        Toasts.error("Couldn't delete task", error.message);
        await get().load();
      }
    },
  };
});
