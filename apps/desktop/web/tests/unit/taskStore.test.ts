import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

type TaskModule = typeof import("../../src/features/tasks/taskStore");

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let tasks: TaskModule;
let toasts: typeof import("../../src/stores/toastStore");
let BackendClient: typeof import("../../src/backend/client").BackendClient;

const task = (id: string, createdAt: string, extra: Record<string, unknown> = {}) => ({
  id,
  owner_id: ADA.id,
  title: id,
  notes: null,
  due_at: null,
  due_is_date_only: false,
  priority: "medium",
  state: "open",
  source_meeting_id: null,
  source_action_item_id: null,
  linked_calendar_event_id: null,
  created_at: createdAt,
  ...extra,
});
const state = () => tasks.useTaskStore.getState();

beforeAll(async () => {
  standIn = await useStandIn();
  tasks = await import("../../src/features/tasks/taskStore");
  toasts = await import("../../src/stores/toastStore");
  ({ BackendClient } = await import("../../src/backend/client"));
  // Loading the stores and the backend client is slow on a busy machine.
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [{ ...ADA }],
    ownerColumns: { tasks: "owner_id" },
    defaults: { tasks: { id: "$uuid", created_at: "$now", linked_calendar_event_id: null, completed_at: null } },
    tables: {
      tasks: [
        task("old manual", "2026-01-01T00:00:00Z"),
        task("from standup", "2026-02-01T00:00:00Z", { source_meeting_id: "m1", linked_calendar_event_id: "e1" }),
        task("from lost meeting", "2026-03-01T00:00:00Z", { source_meeting_id: "m9" }),
        task("dismissed", "2026-04-01T00:00:00Z", { state: "dismissed" }),
      ],
      meetings: [{ id: "m1", title: "Standup" }],
    },
  });
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  state().clear();
  toasts.useToastStore.getState().clear();
});

describe("TaskStore", () => {
  it("forgets the meeting titles it read once cleared: a title the next user cannot read is never shown to them", async () => {
    await state().load();
    expect(state().tasks.find((t) => t.id === "from standup")?.sourceLabel).toBe("Standup");
    state().clear();
    // The next load cannot see the meeting (it is someone else's now): the generic label.
    standIn.db.delete("meetings", { kind: "service" }, (row) => row.id === "m1");
    await state().load();
    expect(state().tasks.find((t) => t.id === "from standup")?.sourceLabel).toBe("From a meeting");
  });

  it("fails its load when the meetings' titles cannot be read, and reads them on the next", async () => {
    standIn.db.failTable("meetings", { code: "57014", message: "statement timeout" });
    await state().load();
    expect(state()).toMatchObject({ loaded: false, lastError: "Couldn't load the tasks' meetings: statement timeout" });
    standIn.db.failTable("meetings", null);
    await state().load();
    expect(state()).toMatchObject({ loaded: true, lastError: null });
    expect(state().tasks.find((t) => t.id === "from standup")?.sourceLabel).toBe("Standup");
  });

  it("loads open tasks newest first, labelled by their meeting", async () => {
    await state().load();
    expect(state().tasks.map((t) => [t.title, t.source, t.sourceLabel, t.syncedToCalendar])).toEqual([
      ["from lost meeting", "meeting", "From a meeting", false],
      ["from standup", "meeting", "Standup", true],
      ["old manual", "manual", "You added this", false],
    ]);
  });

  it("lists a task once when its realtime insert arrives before addTask returns", async () => {
    await state().load();
    const unsubscribe = state().subscribe();
    try {
      await new Promise((resolve) => setTimeout(resolve, 300));
      const added = await state().addTask({ title: "Send deck", sourceLabel: "Pitch review", dueAt: new Date("2026-05-01T15:00:00Z") });
      await new Promise((resolve) => setTimeout(resolve, 200));
      expect(state().tasks.filter((t) => t.id === added.id)).toHaveLength(1);
      expect(state().tasks[0].title).toBe("Send deck");
      expect(standIn.db.rows("tasks").find((r) => r.id === added.id)).toMatchObject({
        priority: "medium",
        state: "open",
        due_is_date_only: false,
        due_at: "2026-05-01T15:00:00.000Z",
      });
    } finally {
      unsubscribe();
    }
  });

  it("writes only the patched fields and stamps completion", async () => {
    await state().load();
    await state().updateTask("old manual", { title: "Renamed", dueAt: null });
    expect(standIn.db.rows("tasks").find((r) => r.id === "old manual")).toMatchObject({ title: "Renamed", due_at: null, priority: "medium" });
    await state().toggleTask("old manual");
    expect(state().tasks.find((t) => t.id === "old manual")?.status).toBe("done");
    expect(standIn.db.rows("tasks").find((r) => r.id === "old manual")?.completed_at).toBeTruthy();
  });

  it("toasts and reloads when a write fails", async () => {
    await state().load();
    standIn.db.failTable("tasks", { methods: ["PATCH"], status: 500, code: "25006", message: "database is read-only" });
    // Meanwhile another device finished a task: the reload after the failure shows it.
    standIn.db.update("tasks", { kind: "service" }, (r) => r.id === "from standup", { title: "Renamed elsewhere" });
    await state().setStatus("old manual", "done");
    expect(toasts.useToastStore.getState().toasts.map((t) => `${t.title}: ${t.description}`)).toEqual([
      "Couldn't update task: database is read-only",
    ]);
    await vi.waitFor(() => expect(state().tasks.map((t) => [t.title, t.status])).toContainEqual(["Renamed elsewhere", "open"]));
    expect(state().tasks.find((t) => t.id === "old manual")?.status).toBe("open");
  });
});
