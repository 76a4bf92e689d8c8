// The launcher against the stand-in and a fake shell: one recording at a time, and each
// quick start acted on once.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../../local-backend/src";
import { useStandIn } from "../../../../tests/unit/standin";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";

// Real requests to the stand-in (and the drain waits): more than the defaults on a loaded machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c3", email: "lin@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let shell: FakeShell;
let recording: typeof import("..");
let meetings: typeof import("../../meetings");
let toasts: typeof import("../../../stores/toastStore");
let auth: typeof import("../../../stores/authStore");
let nativeMeeting: string | null;
let path = "";

function Where() {
  path = useLocation().pathname;
  return null;
}

beforeAll(async () => {
  standIn = await useStandIn();
  shell = installFakeShell("main", {
    current_session_meeting_id: () => nativeMeeting,
    stop_recording: () => {
      nativeMeeting = null;
      return { duration_seconds: 20, channels: 1 };
    },
  });
  recording = await import("..");
  meetings = await import("../../meetings");
  toasts = await import("../../../stores/toastStore");
  auth = await import("../../../stores/authStore");
  await auth.useAuthStore.getState().init();
});

afterAll(() => shell.remove());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

beforeEach(async () => {
  standIn.reset({
    tables: {
      meetings: [{ id: "running", owner_id: USER.id, title: "Board sync", kind: "meeting", status: "recording", duration_seconds: 600 }],
    },
    ownerColumns: { meetings: "owner_id" },
    users: [{ id: USER.id, email: USER.email, password: USER.password }],
    functions: { "meeting-finalize": { json: {} } },
  });
  await auth.useAuthStore.getState().signIn({ email: USER.email, password: USER.password });
  meetings.useMeetingStore.getState().clear();
  toasts.useToastStore.getState().clear();
  shell.calls.length = 0;
  nativeMeeting = "running";
});

function mountLauncher() {
  return render(
    <MemoryRouter initialEntries={["/"]}>
      <Where />
      <Routes>
        <Route path="*" element={<recording.NewRecordingLauncher />} />
      </Routes>
    </MemoryRouter>,
  );
}

const rows = () => standIn.db.rows("meetings") as Record<string, unknown>[];
const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => toast.title);

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 300 && !condition(); i++) await act(async () => await new Promise((resolve) => setTimeout(resolve, 10)));
  expect(condition()).toBe(true);
}

describe("new-recording launcher", () => {
  it("asks before a quick start while another meeting records, then stops it keeping its whole duration", async () => {
    mountLauncher();
    act(() => recording.useNewRecordingStore.getState().quickStart("Customer call"));
    await screen.findByText("You're already recording", undefined, { timeout: 5_000 });
    expect(screen.getByText(/“Board sync” is still in progress/)).toBeTruthy();
    expect(rows()).toHaveLength(1);

    fireEvent.click(screen.getByText("Stop it and start a new recording"));
    await until(() => rows().length === 2);
    expect(shell.calls.map((call) => call.command)).toContain("stop_recording");
    expect(rows().find((row) => row.id === "running")).toMatchObject({ status: "completed", duration_seconds: 620 });
    const created = rows().find((row) => row.id !== "running")!;
    expect(created).toMatchObject({ title: "Customer call", status: "recording", owner_id: USER.id });
    await until(() => path === `/meeting/${created.id}`);
  });

  it("acts on a quick start once, even when the layout mounts the launcher again", async () => {
    nativeMeeting = null;
    const first = mountLauncher();
    act(() => recording.useNewRecordingStore.getState().quickStart(null));
    await until(() => rows().length === 2);
    first.unmount();
    mountLauncher();
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 100)));
    expect(rows()).toHaveLength(2);
    expect(rows().find((row) => row.id !== "running")).toMatchObject({ title: "New recording" });
  });

  it("drops a quick start asked on another page instead of starting it on the next one", async () => {
    nativeMeeting = null;
    const pages = await import("../../../lib/pageVisits");
    // e.g. the banner's record action while a page without a launcher is shown
    act(() => recording.useNewRecordingStore.getState().quickStart("Asked elsewhere"));
    pages.notePageChange();
    mountLauncher();
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    expect(rows()).toHaveLength(1);
    expect(shell.calls.map((call) => call.command)).not.toContain("current_session_meeting_id");
    expect(toastTitles()).toEqual(["Recording not started"]);
  });

  it("tells the user when no launcher takes a quick start in time, and none takes it later", async () => {
    nativeMeeting = null;
    // e.g. the banner's record action on onboarding, where no launcher is mounted
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    act(() => recording.useNewRecordingStore.getState().quickStart("Asked on onboarding"));
    expect(toastTitles()).toEqual([]);
    act(() => vi.advanceTimersByTime(recording.QUICK_START_HOST_WAIT_MS));
    vi.useRealTimers();
    expect(toastTitles()).toEqual(["Recording not started"]);

    mountLauncher();
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    expect(rows()).toHaveLength(1);
    expect(toastTitles()).toEqual(["Recording not started"]);
  });

  it("waits for a launcher still loading on the page the quick start was asked on", async () => {
    nativeMeeting = null;
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    act(() => recording.useNewRecordingStore.getState().quickStart("Asked as the page opened"));
    mountLauncher();
    act(() => vi.advanceTimersByTime(recording.QUICK_START_HOST_WAIT_MS));
    vi.useRealTimers();
    await until(() => rows().length === 2);
    expect(toastTitles()).toEqual([]);
  });

  it("a conflict stop whose finalize fails marks the meeting failed with every second, says so, and starts the new one", async () => {
    // The backend refuses the meeting's completion once; its "failed" mark goes through.
    const realFetch = globalThis.fetch;
    let refused = false;
    globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (refused || !url.includes("/rest/v1/meetings") || init?.method !== "PATCH" || !String(init.body).includes('"completed"')) {
        return realFetch(input, init);
      }
      refused = true;
      const body = JSON.stringify({ code: "55P03", message: "row locked", details: null, hint: null });
      return Promise.resolve(new Response(body, { status: 409, headers: { "content-type": "application/json" } }));
    };
    try {
      mountLauncher();
      act(() => recording.useNewRecordingStore.getState().quickStart("Customer call"));
      await screen.findByText("You're already recording", undefined, { timeout: 5_000 });
      fireEvent.click(screen.getByText("Stop it and start a new recording"));
      await until(() => rows().length === 2);
    } finally {
      globalThis.fetch = realFetch;
    }
    expect(refused).toBe(true);
    expect(rows().find((row) => row.id === "running")).toMatchObject({ status: "failed", duration_seconds: 620 });
    expect(toasts.useToastStore.getState().toasts.find((toast) => toast.title === "Couldn't finalize meeting")?.description).toContain("row locked");
    expect(rows().find((row) => row.id !== "running")).toMatchObject({ title: "Customer call", status: "recording" });
  });

  it("gives the conflict's native stop 8 s, then leaves the dialog open with the error", async () => {
    shell.answers.stop_recording = () => new Promise(() => {});
    await meetings.useMeetingStore.getState().getMeeting("running");
    mountLauncher();
    act(() => recording.useNewRecordingStore.getState().quickStart(null));
    await screen.findByText("You're already recording", undefined, { timeout: 5_000 });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    fireEvent.click(screen.getByText("Stop it and start a new recording"));
    await act(async () => vi.advanceTimersByTimeAsync(8_000));
    vi.useRealTimers();
    const toast = toasts.useToastStore.getState().toasts.find((t) => t.title === "Couldn't stop the current recording");
    expect(toast?.description).toBe("stopRecording timed out after 8000ms");
    expect(screen.getByText("You're already recording")).toBeTruthy();
    expect(rows()).toHaveLength(1);
  });
});
