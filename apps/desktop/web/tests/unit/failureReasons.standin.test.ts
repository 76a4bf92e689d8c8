// A failed write or action keeps the backend's (or the system's) own reason: the caller's
// "Couldn't …" names what failed, the reason says why.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { installFakeShell, removeFakeShell } from "./fakeShell";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000f1", email: "ada@example.com", password: "correct horse battery" };
const REFUSED = { code: "23514", message: 'new row for relation violates check constraint "sane_title"', methods: ["POST"] };

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;
let toasts: typeof import("../../src/stores/toastStore");

beforeAll(async () => {
  standIn = await useStandIn();
  ({ BackendClient: client } = await import("../../src/backend/client"));
  toasts = await import("../../src/stores/toastStore");
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [ADA],
    anyTable: true,
    ownerColumns: { calendar_events: "owner_id", tasks: "owner_id" },
    tableFailures: { calendar_events: REFUSED, tasks: REFUSED },
  });
  await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  toasts.useToastStore.getState().clear();
});

afterEach(removeFakeShell);

const errorToasts = () =>
  toasts.useToastStore
    .getState()
    .toasts.filter((toast) => toast.variant === "error")
    .map((toast) => [toast.title, toast.description]);

describe("a failure keeps its reason", () => {
  it.each([
    [
      "an event the backend refuses",
      async () => {
        const { useCalendarStore } = await import("../../src/features/calendar/calendarStore");
        await useCalendarStore.getState().load();
        const start = new Date("2026-12-20T10:00:00Z");
        return useCalendarStore.getState().addEvent({ title: "Review", startsAt: start, endsAt: new Date(start.getTime() + 3_600_000) });
      },
      ["Couldn't add event", REFUSED.message],
    ],
    [
      "a task the backend refuses",
      async () => {
        const { useTaskStore } = await import("../../src/features/tasks/taskStore");
        await useTaskStore.getState().load();
        return useTaskStore.getState().addTask({ title: "Send the deck" });
      },
      ["Couldn't add task", REFUSED.message],
    ],
  ])("%s: the call fails with the backend's message, and the toast says it", async (_, act, toast) => {
    await expect(act()).rejects.toThrow(REFUSED.message);
    expect(errorToasts()).toEqual([toast]);
  });

  it("a meeting link the banner asked to join that cannot be opened is shown, with why", async () => {
    const shell = installFakeShell((command) => {
      if (command.startsWith("plugin:shell|")) throw "no browser is configured";
      return null;
    });
    const { meetingActionWork } = await import("../../src/app/meetingActions");
    const stop = await meetingActionWork.start({ navigate: vi.fn() as never });
    try {
      shell.deliver("meeting_action", { action: "join", meetingUrl: "https://meet.example.com/abc", title: "Standup" });
      await vi.waitFor(() => expect(errorToasts()).toEqual([["Couldn't open meeting link", "no browser is configured"]]), { timeout: 10_000 });
    } finally {
      if (typeof stop === "function") stop();
    }
  });
});
