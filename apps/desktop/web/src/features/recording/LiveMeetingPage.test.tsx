// The live page against the stand-in: in a plain browser it shows the meeting but never
// captures; a page that comes back to a recording shows what was saved while it was away.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";
import { installFakeShell, startFakeControlEndpoint, type FakeControlEndpoint } from "./testing/fakeShell";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000f6", email: "eve@example.com", password: "correct horse battery" };

/** The other areas' places stay empty here: the page itself is under test. */
const NO_SLOTS = { accountTagPicker: () => null, documentsPanel: () => null, assistant: () => null, tour: null };

let standIn: BackendStandIn;
let recording: typeof import(".");
let recorder: typeof import("./transcriptRecorder");
let meetings: typeof import("../meetings");
let auth: typeof import("../../stores/authStore");
let control: FakeControlEndpoint | undefined;

const row = (chunk: number, text: string, start: number) => ({
  meeting_id: "m1",
  chunk_index: chunk,
  start_ms: start,
  end_ms: start + 400,
  text,
  source: "mic" as const,
  speaker_label: "You",
});

beforeAll(async () => {
  standIn = await useStandIn();
  recording = await import(".");
  recorder = await import("./transcriptRecorder");
  meetings = await import("../meetings");
  auth = await import("../../stores/authStore");
});

const seed = () => ({
  tables: {
    meetings: [{ id: "m1", owner_id: USER.id, title: "Pipeline review", kind: "solo", status: "recording", notes: "remember", duration_seconds: 0 }],
    transcripts: [row(0, "first words", 100), row(1, "said while away", 900)],
  },
  ownerColumns: { meetings: "owner_id" },
  users: [{ id: USER.id, email: USER.email, password: USER.password }],
  functions: { "deepgram-token": { json: { key: "dg-key" } }, "meeting-finalize": { json: {} } },
});

beforeEach(async () => {
  standIn.reset(seed());
  await auth.useAuthStore.getState().signIn({ email: USER.email, password: USER.password });
  meetings.useMeetingStore.getState().clear();
  recorder.resetTranscriptRecorder();
  (await import("./recordingController")).forgetRecordings();
});

afterAll(async () => await control?.close());

afterEach(() => {
  cleanup();
  delete window.__VELMOR_INTERNALS__;
});

function open(given: Partial<import(".").LiveMeetingSlots> = {}) {
  const slots = { ...NO_SLOTS, ...given };
  render(
    <MemoryRouter initialEntries={["/meeting/m1"]}>
      <Routes>
        <Route path="meeting/:id" element={<recording.LiveMeetingPage slots={slots} />} />
      </Routes>
    </MemoryRouter>,
  );
}

describe("LiveMeetingPage", () => {
  it("outside the desktop app shows the meeting and its notes, and never starts a capture", async () => {
    open();
    await screen.findByText("Pipeline review", undefined, { timeout: 10_000 });
    expect(screen.getByText("Solo")).toBeTruthy();
    expect(screen.getByText(/Audio capture only runs inside the desktop app/)).toBeTruthy();
    expect((screen.getByPlaceholderText(/Jot anything/) as HTMLTextAreaElement).value).toBe("remember");
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 200)));
    expect(screen.getByTestId("live-meeting").dataset.phase).toBe("idle");
  });

  it("coming back to a recording shows the rows saved meanwhile once beside what it had", async () => {
    const shell = installFakeShell("main", {});
    // Saving ran for the whole recording while the page was away.
    recorder.beginSaving("m1", 1);
    recorder.mergeSavedRows("m1", [row(0, "first words", 100)]);
    open();
    await screen.findByText("Pipeline review", undefined, { timeout: 10_000 });
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    expect(recorder.recordedTranscript("m1").finals.map((s) => s.transcript)).toEqual(["first words", "said while away"]);
    expect(screen.getByText("View transcript (2)")).toBeTruthy();
  });

  it("shows the saved notes again when the user comes back to the page", async () => {
    open();
    const notes = (await screen.findByPlaceholderText(/Jot anything/, undefined, { timeout: 10_000 })) as HTMLTextAreaElement;
    fireEvent.change(notes, { target: { value: "remember the budget" } });
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 1_000))); // autosaved
    cleanup();
    open();
    const back = (await screen.findByPlaceholderText(/Jot anything/, undefined, { timeout: 10_000 })) as HTMLTextAreaElement;
    expect(back.value).toBe("remember the budget");
    expect(meetings.useMeetingStore.getState().meetings.find((m) => m.id === "m1")?.notes).toBe("remember the budget");
  });

  it("Discard from paused lands on the dashboard, not on the discarded meeting", async () => {
    await meetings.useMeetingStore.getState().getMeeting("m1");
    meetings.useMeetingStore.getState().upsertMeeting({ ...meetings.useMeetingStore.getState().meetings[0], status: "paused" });
    installFakeShell("main", { current_session_meeting_id: () => null });
    render(
      <MemoryRouter initialEntries={["/", "/meeting/m1"]} initialIndex={1}>
        <Routes>
          <Route path="/" element={<p>Dashboard page</p>} />
          <Route
            path="meeting/:id"
            element={<meetings.MeetingPage live={() => <recording.LiveMeetingPage slots={NO_SLOTS} />} detail={() => <p>Review page</p>} startRecording={() => {}} joinMeeting={() => null} />}
          />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.click(await screen.findByText("Discard", undefined, { timeout: 10_000 }));
    await screen.findByText("Dashboard page");
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    expect(screen.queryByText("Review page")).toBeNull();
    expect((standIn.db.rows("meetings")[0] as { status: string }).status).toBe("discarded");
  });

  it("while recording, level events redraw the meter alone and clock ticks the clock alone, not the page", async () => {
    const shell = installFakeShell("main", {
      start_recording: () => ({ sample_rate: 48000, channels: 2, started_at_unix_ms: Date.now(), system_audio: true }),
    });
    // The assistant's slot is drawn with every render of the page.
    let pageRenders = 0;
    open({
      assistant: () => {
        pageRenders += 1;
        return null;
      },
    });
    await waitFor(() => expect(screen.getByTestId("live-meeting").dataset.phase).toBe("recording"), { timeout: 10_000 });
    const meter = screen.getByRole("meter", { name: "Input level" });
    const before = pageRenders;
    for (const level of [0.01, 0.2, 0.5, 0.9, 0.3, 0.05, 0.7, 0.4, 0.6, 0.8]) act(() => shell.emit("audio_level", level));
    expect(meter.getAttribute("aria-valuenow")).toBe("10");
    // Long enough for the 250 ms clock to tick; how often it does on a busy machine does not matter.
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 600)));
    expect(pageRenders).toBe(before);
  });

  // The first End fails (the stop answers 500, or the meeting's update does); the second
  // one saves the meeting: its outcome is what the meetings store keeps.
  it.each([
    ["the stop failed", { stop: 500, updateFails: false }],
    ["finalizing failed", { stop: 200, updateFails: true }],
  ])("an End that succeeds after one where %s leaves the meeting completed in the store", async (_, first) => {
    // The page keeps the first address it learns of the control endpoint: one for every case.
    control ??= await startFakeControlEndpoint();
    const endpoint = control;
    installFakeShell("main", {
      get_control_server_info: () => ({ port: endpoint.port, token: endpoint.token }),
      current_session_meeting_id: () => "m1",
      start_recording: () => ({ sample_rate: 48000, channels: 1, started_at_unix_ms: Date.now(), system_audio: true }),
    });
    control.answer = first.stop === 200 ? { status: 200, body: { duration_seconds: 5, channels: 1 } } : { status: 500, body: "capture stuck" };
    // The meeting's completion fails once (the service is restarting); its other writes go through.
    const realFetch = globalThis.fetch;
    let completionRefused = !first.updateFails;
    globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (completionRefused || !url.includes("/rest/v1/meetings") || init?.method !== "PATCH" || !String(init.body).includes('"completed"')) {
        return realFetch(input, init);
      }
      completionRefused = true;
      const body = JSON.stringify({ code: "PGRST000", message: "the database is restarting", details: null, hint: null });
      return Promise.resolve(new Response(body, { status: 503, headers: { "content-type": "application/json" } }));
    };
    onTestFinished(() => void (globalThis.fetch = realFetch));
    render(
      <MemoryRouter initialEntries={["/meeting/m1"]}>
        <Routes>
          <Route
            path="meeting/:id"
            element={<meetings.MeetingPage live={() => <recording.LiveMeetingPage slots={NO_SLOTS} />} detail={() => <p>Review page</p>} startRecording={() => {}} joinMeeting={() => null} />}
          />
        </Routes>
      </MemoryRouter>,
    );
    await waitFor(() => expect(screen.getByTestId("live-meeting").dataset.phase).toBe("recording"), { timeout: 10_000 });
    fireEvent.click(screen.getByText("End & summarize"));
    await screen.findByTestId("live-error", undefined, { timeout: 10_000 });
    expect((standIn.db.rows("meetings")[0] as { status: string }).status).toBe("failed");

    control.answer = { status: 200, body: { duration_seconds: 5, channels: 1 } };
    fireEvent.click(screen.getByText("End & summarize"));
    await screen.findByText("Review page", undefined, { timeout: 10_000 });
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 100)));
    expect((standIn.db.rows("meetings")[0] as { status: string }).status).toBe("completed");
    expect(meetings.useMeetingStore.getState().meetings.find((m) => m.id === "m1")?.status).toBe("completed");
  });
});
