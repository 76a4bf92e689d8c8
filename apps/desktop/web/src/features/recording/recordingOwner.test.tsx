// Who a recording belongs to while its start or End is under way, end to end in the
// interface: a fake shell and control endpoint, the real client against the stand-in, the
// real sign-out sequence. A start belongs to the user who asked for it; an End is one
// operation per meeting; a sign-out reports nothing it could not stop as ended.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import { MemoryRouter, Route, Routes, useNavigate, type NavigateFunction } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { answerProcedure } from "../../../../../local-backend/src/local/procedures";
import { holdAnswers, type HeldAnswers } from "../../../tests/unit/heldAnswers";
import { useStandIn } from "../../../tests/unit/standin";
import type { Meeting } from "../meetings";
import { installFakeShell, startFakeControlEndpoint, type FakeControlEndpoint, type FakeShell } from "./testing/fakeShell";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c1", email: "ada@example.com", password: "correct horse battery" };
const BOB = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c2", email: "bob@example.com", password: "correct horse battery" };
const MEETING_ID = "m-owned";

let standIn: BackendStandIn;
let control: FakeControlEndpoint;
let shell: FakeShell;
let held: HeldAnswers;
let live: typeof import("./liveRecording");
let recording: typeof import(".");
let controller: typeof import("./recordingController");
let recorder: typeof import("./transcriptRecorder");
let phases: typeof import("./livePhase");
let meetings: typeof import("../meetings");
let toasts: typeof import("../../stores/toastStore");
let auth: typeof import("../../stores/authStore");
let BackendClient: typeof import("../../backend/client").BackendClient;

/** The fake native side: the meeting it records and for whom. */
let native: { meetingId: string; userId: unknown } | null = null;
/** Every `start_recording` with who was signed in when it reached the shell. */
let startsSent: { userId: unknown; signedIn: string | null }[] = [];
let startGate: Promise<void> = Promise.resolve();

beforeAll(async () => {
  standIn = await useStandIn();
  control = await startFakeControlEndpoint();
  control.onStop = () => void (native = null);
  shell = installFakeShell("main", {
    get_control_server_info: () => ({ port: control.port, token: control.token }),
    current_session_meeting_id: () => native?.meetingId ?? null,
    current_session_owner: () => (native ? { meeting_id: native.meetingId, user_id: native.userId } : null),
    start_recording: async (args) => {
      startsSent.push({ userId: args?.userId, signedIn: auth.useAuthStore.getState().user?.id ?? null });
      await startGate;
      if (native && native.meetingId !== args?.meetingId) throw "recording is already in progress";
      native = { meetingId: String(args?.meetingId), userId: args?.userId };
      return { sample_rate: 48000, channels: 1, started_at_unix_ms: 1_700_000_000_000, system_audio: true };
    },
    stop_recording: () => {
      if (!native) throw "no recording in progress";
      native = null;
      return { duration_seconds: 0, channels: 1 };
    },
    hide_copilot_popout: () => null,
    hide_meeting_banner: () => null,
  });
  live = await import("./liveRecording");
  recording = await import(".");
  controller = await import("./recordingController");
  recorder = await import("./transcriptRecorder");
  phases = await import("./livePhase");
  meetings = await import("../meetings");
  toasts = await import("../../stores/toastStore");
  auth = await import("../../stores/authStore");
  BackendClient = (await import("../../backend/client")).BackendClient;
  const { signOutSequenceWork } = await import("../../app/signOutSequence");
  await signOutSequenceWork.start({ navigate: () => {} } as never);
  await auth.useAuthStore.getState().init();
  held = holdAnswers();
});

afterAll(async () => {
  held.restore();
  shell.remove();
  await control.close();
});

beforeEach(async () => {
  standIn.reset({
    tables: {
      profiles: [
        { id: ADA.id, email: ADA.email, privacy_mode: false },
        { id: BOB.id, email: BOB.email, privacy_mode: false },
      ],
      meetings: [{ id: MEETING_ID, owner_id: ADA.id, title: "Ada's call", kind: "meeting", status: "recording", duration_seconds: 12, metadata: {} }],
      transcripts: [],
      action_items: [],
    },
    ownerColumns: { profiles: "id", meetings: "owner_id" },
    users: [ADA, BOB],
    auth: { skipSecondStep: true },
    functions: { "deepgram-token": { json: { key: "dg-key" } }, "meeting-finalize": { json: {} } },
    rpc: { log_audit: { json: null } },
  });
  // The stale-recordings reaper as the backend runs it.
  standIn.procedures.fallback = (call) => answerProcedure(standIn.db, call);
  held.hold(null);
  held.release();
  recorder.resetTranscriptRecorder();
  controller.forgetRecordings();
  toasts.useToastStore.getState().clear();
  meetings.useMeetingStore.getState().clear();
  shell.calls.length = 0;
  control.stops = 0;
  control.answer = { status: 200, body: { duration_seconds: 0, channels: 1 } };
  control.gate = undefined;
  native = null;
  startsSent = [];
  startGate = Promise.resolve();
  expect((await auth.useAuthStore.getState().signIn(ADA)).ok).toBe(true);
  await until(() => auth.useAuthStore.getState().user?.id === ADA.id);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  held.hold(null);
  held.release();
  vi.restoreAllMocks();
});

async function until(condition: () => boolean | Promise<boolean>): Promise<void> {
  for (let i = 0; i < 1000 && !(await condition()); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(await condition()).toBe(true);
}

/** A page's handle on the meeting: its phase and where it went. */
function page() {
  let phase = phases.INITIAL_PHASE;
  const visited: string[] = [];
  const context = {
    meetingId: MEETING_ID,
    meeting: () => meetings.useMeetingStore.getState().meetings.find((m) => m.id === MEETING_ID) ?? null,
    phase: () => phase,
    dispatch: (event: Parameters<typeof phases.livePhaseReducer>[1]) => void (phase = phases.livePhaseReducer(phase, event)),
    navigate: (path: string) => void visited.push(path),
    holdUntilDismissed: () => {},
    settle: (row?: Meeting) => {
      if (row) meetings.useMeetingStore.getState().upsertMeeting(row);
    },
    setStartedMeeting: () => {},
  };
  return { context, visited, phase: () => phase };
}

async function loadMeeting(): Promise<Meeting> {
  const meeting = await meetings.useMeetingStore.getState().getMeeting(MEETING_ID);
  expect(meeting).not.toBeNull();
  return meeting!;
}

const storedMeeting = () => (standIn.db.rows("meetings") as unknown as Meeting[])[0];

/** Where a start can be held: the answer it waits for there. */
const STEPS = {
  "the speech key": (url: string) => url.includes("/functions/v1/deepgram-token"),
  "the user's settings": (url: string) => url.includes("/rest/v1/profiles"),
  "the stored rows": (url: string) => url.includes("/rest/v1/transcripts"),
  "the native start": null,
} as const;

/** How the user's session changes while the start waits. */
const CHANGES = {
  "a sign-out": () => auth.useAuthStore.getState().signOut({ ask: true }),
  "a session that ends elsewhere": () => BackendClient.auth.signOut(),
  "another user's session": () => auth.useAuthStore.getState().signIn(BOB),
} as const;

const ROWS = (Object.keys(STEPS) as (keyof typeof STEPS)[]).flatMap((step) =>
  (Object.keys(CHANGES) as (keyof typeof CHANGES)[]).map((change) => [step, change] as const),
);

describe("a start belongs to the user who asked for it", () => {
  it.each(ROWS)("held at %s, then %s: no capture runs for a user who left", async (step, change) => {
    const { context } = page();
    const meeting = await loadMeeting();
    let openGate = () => {};
    const where = STEPS[step];
    if (where) held.hold(where);
    else startGate = new Promise((resolve) => (openGate = resolve));
    const starting = live.runStartSequence(context, meeting);
    if (where) await until(() => held.count() > 0);
    else await until(() => startsSent.length === 1);

    const changing = CHANGES[change]();
    // The change reaches the page's session before the held answer arrives.
    if (change !== "a sign-out") await changing;
    held.hold(null);
    held.release();
    openGate();
    await starting;
    await changing;
    await until(() => auth.useAuthStore.getState().user?.id !== ADA.id);
    await (await import(".")).recordingWorkSettled();

    // Nothing of Ada's records while she is not signed in, and nothing was started for her
    // once she had left.
    expect(native).toBeNull();
    expect(startsSent.filter((sent) => sent.signedIn !== ADA.id)).toEqual([]);
    if (change === "a sign-out") {
      // Signing out waited for the start, then ended the recording it left running.
      expect(storedMeeting().status).not.toBe("recording");
    }
  });
});

const toastOf = (title: string) => toasts.useToastStore.getState().toasts.find((toast) => toast.title === title);
const storedTexts = () => (standIn.db.rows("transcripts") as Record<string, unknown>[]).map((row) => row.text);

function speak(text: string, startMs: number): void {
  shell.emit("transcript_final", { meeting_id: MEETING_ID, is_final: true, transcript: text, start_ms: startMs, end_ms: startMs + 400, channel: 0 });
}

/** Fails the meeting's next update to `status` (the finalize's, or the pause's), once. */
function failNextMeetingUpdate(status = "completed"): void {
  const from = BackendClient.from.bind(BackendClient);
  let failed = false;
  vi.spyOn(BackendClient, "from").mockImplementation(((table: string) => {
    if (table !== "meetings" || failed) return from(table);
    const real = from(table);
    return new Proxy(real, {
      get: (target, name) =>
        name === "update"
          ? (columns: Record<string, unknown>) => {
              if (columns.status !== status) return target.update(columns);
              failed = true;
              return { eq: () => ({ select: () => ({ maybeSingle: async () => ({ data: null, error: { message: "row locked" } }) }) }) };
            }
          : Reflect.get(target, name),
    });
  }) as typeof BackendClient.from);
}

describe("End is one operation per meeting", () => {
  it.each([
    ["its finalize failed", "finalize"],
    ["its stop ran past the time limit and finished natively afterwards", "late stop"],
  ] as const)("an End retried after %s stores every captured second once", async (_, fault) => {
    const { context, phase } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    speak("kept words", 100);
    await until(() => storedTexts().length === 1);
    control.answer = { status: 200, body: { duration_seconds: 65, channels: 1 } };
    if (fault === "finalize") {
      failNextMeetingUpdate();
      await live.endRecording(context);
    } else {
      let answerStop = () => {};
      control.gate = new Promise((resolve) => (answerStop = resolve));
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
      const first = live.endRecording(context);
      await until(() => control.stops === 1);
      await vi.advanceTimersByTimeAsync(live.STOP_LIMIT_MS);
      await first;
      vi.useRealTimers();
      expect(toastOf("Couldn't stop recording")).toBeTruthy();
      answerStop(); // the native stop finishes after all
      await until(() => native === null);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    expect(phase().kind).toBe("error");
    expect(storedMeeting().status).toBe("failed");

    await live.endRecording(context);
    expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 77 });
    expect(toastOf("Meeting saved")?.description).toBe("1:17 captured · 1 transcript chunks");
    expect(control.stops).toBe(1);
  });

  it("a pause whose row update failed after its stop leaves its seconds to the End", async () => {
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    speak("kept words", 100);
    await until(() => storedTexts().length === 1);
    control.answer = { status: 200, body: { duration_seconds: 30, channels: 1 } };
    failNextMeetingUpdate("paused");
    await live.pauseRecording(context);
    expect(toastOf("Couldn't pause")).toBeTruthy();
    await live.endRecording(context);
    expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 42 });
  });
});

describe("a sign-out never reports a capture it could not stop as ended", () => {
  it.each([
    ["the native command stops it: the meeting is completed with its seconds", true],
    ["the capture runs on: the meeting is failed and the user is told", false],
  ])("the control endpoint fails; %s", async (_, commandStops) => {
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    control.answer = { status: 500, body: "device wedged" };
    shell.answers.stop_recording = () => {
      if (!commandStops) throw "the device does not answer";
      native = null;
      return { duration_seconds: 20, channels: 1 };
    };
    try {
      expect(await auth.useAuthStore.getState().signOut({ ask: true })).toBe(true);
    } finally {
      shell.answers.stop_recording = () => {
        native = null;
        return { duration_seconds: 0, channels: 1 };
      };
    }
    if (commandStops) {
      expect(native).toBeNull();
      expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 32 });
    } else {
      expect(storedMeeting().status).toBe("failed");
      expect(toastOf("Couldn't stop recording")?.description).toContain("device wedged");
    }
  });
});

describe("the owner's next sign-in", () => {
  it.each([
    ["recording", true],
    ["failed", false],
  ])("over a capture still running for a meeting %s, saves into it only while it is not ended", async (status, saves) => {
    standIn.db.update("meetings", { kind: "service" } as never, () => true, { status });
    native = { meetingId: MEETING_ID, userId: ADA.id };
    await recorder.resumeSavingTheRunningRecording(ADA.id);
    expect(recorder.isSaving(MEETING_ID)).toBe(saves);
    expect(native === null).toBe(!saves);
  });
});

describe("a change of session without a sign-out", () => {
  it("ends the previous user's recording with its seconds before the next user's check of a running recording", async () => {
    const { meetingLifecycle } = await import("../../app/meetingLifecycle");
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    control.answer = { status: 200, body: { duration_seconds: 40, channels: 1 } };
    const commandStops = () => shell.calls.filter((call) => call.command === "stop_recording").length;
    // Another window of the same origin signs Bob in; this window's user work follows.
    expect((await auth.useAuthStore.getState().signIn(BOB)).ok).toBe(true);
    meetingLifecycle.clear?.();
    await meetingLifecycle.start?.(BOB.id, { navigate: (() => {}) as NavigateFunction });
    await auth.previousUserWorkEnded();
    await until(() => native === null);
    // Ada's recording was stopped through its End (its seconds returned), not cut off
    // unsaved by Bob's check.
    expect(control.stops).toBe(1);
    expect(commandStops()).toBe(0);
  });
});

/**
 * Renders the live page at /meeting/{id}, with a dashboard at "/" (and, given, what every
 * page has beside it); answers the router's navigate.
 */
function renderLivePage(beside: React.ReactNode = null): { go: () => NavigateFunction } {
  let navigate: NavigateFunction | null = null;
  function Navigator() {
    const go = useNavigate();
    useEffect(() => void (navigate = go), [go]);
    return null;
  }
  const slots = { accountTagPicker: () => null, documentsPanel: () => null, assistant: () => null, tour: null };
  render(
    <MemoryRouter initialEntries={[`/meeting/${MEETING_ID}`]}>
      <Navigator />
      <Routes>
        <Route path="/" element={<p>Dashboard page</p>} />
        <Route path="meeting/:id" element={<recording.LiveMeetingPage slots={slots} />} />
      </Routes>
      {beside}
    </MemoryRouter>,
  );
  return { go: () => navigate! };
}

describe("a meeting whose End is saving", () => {
  it("is not started again when its page is opened meanwhile: the page shows the save, the meeting ends completed with every final once", async () => {
    const { go } = renderLivePage();
    await waitFor(() => expect(screen.getByTestId("live-meeting").dataset.phase).toBe("recording"), { timeout: 10_000 });
    act(() => speak("said before the end", 100));
    await until(() => storedTexts().length === 1);
    control.answer = { status: 200, body: { duration_seconds: 30, channels: 1 } };
    // The finalize's update of the meeting waits.
    held.hold((url) => url.includes("/rest/v1/meetings"));
    fireEvent.click(screen.getByText("End & summarize"));
    await until(() => held.count() > 0);

    await act(async () => void go()("/"));
    await screen.findByText("Dashboard page");
    await act(async () => void go()(`/meeting/${MEETING_ID}`));
    await waitFor(() => expect(screen.getByTestId("live-meeting").dataset.phase).toBe("finalizing"));
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));

    held.hold(null);
    held.release();
    await until(() => storedMeeting().status === "completed");
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    expect(startsSent).toHaveLength(1);
    expect(native).toBeNull();
    expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 42 });
    expect(storedTexts()).toEqual(["said before the end"]);
  });
});

describe("the stored rows a start reads", () => {
  it.each([
    ["a meeting stored before: the start gives up after its own tries, the client's retries counted among them", false],
    ["a meeting this window just created: it has none, and the start reads none", true],
  ])("while they cannot be read, %s", async (_, createdHere) => {
    standIn.db.failTable("transcripts", { status: 503, code: "PGRST000", message: "the database is restarting", methods: ["GET"] });
    if (createdHere) controller.meetingCreatedHere(MEETING_ID);
    const realFetch = globalThis.fetch;
    let reads = 0;
    globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (url.includes("/rest/v1/transcripts") && (init?.method ?? "GET") === "GET") reads += 1;
      return realFetch(input, init);
    };
    try {
      const { context, phase } = page();
      expect(await live.runStartSequence(context, await loadMeeting())).toBe(createdHere);
      expect(reads).toBe(createdHere ? 0 : live.STORED_ROWS_ATTEMPTS);
      if (!createdHere) expect(phase()).toMatchObject({ kind: "error" });
    } finally {
      globalThis.fetch = realFetch;
    }
  });
});

/** Waits for `promise` as long as a test may, or answers "still waiting". */
function settledOrStillWaiting<T>(promise: Promise<T>, ms = 5_000): Promise<T | "still waiting"> {
  return Promise.race([promise, new Promise<"still waiting">((resolve) => setTimeout(() => resolve("still waiting"), ms))]);
}

describe("a sign-out waits for every meeting the controller holds", () => {
  it.each([
    ["an End whose stop returned, during its drain", "completed"],
    ["a Pause whose stop returned, before its row is written", "paused"],
  ] as const)("during %s: the meeting is stored %s with every second, under the owner's session", async (_, status) => {
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    control.answer = { status: 200, body: { duration_seconds: 65, channels: 1 } };
    const operation = status === "completed" ? live.endRecording(context) : live.pauseRecording(context);
    await until(() => control.stops === 1);
    expect(await auth.useAuthStore.getState().signOut({ ask: true })).toBe(true);
    await operation;
    expect(storedMeeting()).toMatchObject({ status, duration_seconds: 77 });
    expect(toasts.useToastStore.getState().toasts.filter((toast) => toast.variant === "error")).toEqual([]);
  });

  it("a start whose speech-key request never answers holds the sign-out only up to its limit; no capture follows", async () => {
    const { SIGN_OUT_WAIT_LIMIT_MS } = await import("../../app/signOutSequence");
    const { context } = page();
    held.hold(STEPS["the speech key"]);
    const starting = live.runStartSequence(context, await loadMeeting());
    await until(() => held.count() > 0);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    const signedOut = auth.useAuthStore.getState().signOut({ ask: true });
    await vi.advanceTimersByTimeAsync(SIGN_OUT_WAIT_LIMIT_MS);
    vi.useRealTimers();
    expect(await settledOrStillWaiting(signedOut)).toBe(true);
    expect(auth.useAuthStore.getState().user).toBeNull();
    held.hold(null);
    held.release();
    expect(await starting).toBe(false);
    expect(native).toBeNull();
    expect(startsSent).toEqual([]);
  });
});

describe("the stale-recordings reaper of a list load", () => {
  it.each([["its start waits on the speech key"], ["its End saves"]])(
    "spares a meeting while %s: it stays recording until its own End",
    async (moment) => {
      const { context } = page();
      let starting: Promise<boolean> | null = null;
      let ending: Promise<void> | null = null;
      if (moment === "its start waits on the speech key") {
        held.hold(STEPS["the speech key"]);
        starting = live.runStartSequence(context, await loadMeeting());
        await until(() => held.count() > 0);
      } else {
        expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
        control.answer = { status: 200, body: { duration_seconds: 30, channels: 1 } };
        ending = live.endRecording(context);
        await until(() => control.stops === 1);
      }
      await meetings.useMeetingStore.getState().loadMeetings();
      expect(standIn.procedures.calls.map((call) => call.name)).toContain("reap_stale_recordings");
      expect(storedMeeting()).toMatchObject({ status: "recording" });
      held.hold(null);
      held.release();
      if (starting) {
        expect(await starting).toBe(true);
        control.answer = { status: 200, body: { duration_seconds: 30, channels: 1 } };
        ending = live.endRecording(context);
      }
      await ending;
      expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 42 });
    },
  );
});

/** Runs a start on a page and answers the privacy choice it sent to the native side. */
async function privacySentByAStart(): Promise<unknown> {
  let sent: unknown = "not sent";
  const start = shell.answers.start_recording!;
  shell.answers.start_recording = (args) => {
    sent = args?.privacyMode;
    return start(args);
  };
  try {
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
  } finally {
    shell.answers.start_recording = start;
  }
  return sent;
}

describe("the privacy choice when its read fails", () => {
  it.each([
    ["on", true],
    ["off", false],
  ])("with privacy %s stored, the capture starts private and the user is told once", async (_, stored) => {
    standIn.db.update("profiles", { kind: "service" } as never, (row) => row.id === ADA.id, { privacy_mode: stored });
    // The read of the privacy choice fails (the service is restarting); every other read answers.
    const realFetch = globalThis.fetch;
    let privacyReads = 0;
    globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (!url.includes("/rest/v1/profiles") || !url.includes("privacy_mode")) return realFetch(input, init);
      privacyReads += 1;
      const body = JSON.stringify({ code: "PGRST000", message: "the database is restarting", details: null, hint: null });
      return Promise.resolve(new Response(body, { status: 503, headers: { "content-type": "application/json" } }));
    };
    let sentPrivacy: unknown;
    try {
      sentPrivacy = await privacySentByAStart();
    } finally {
      globalThis.fetch = realFetch;
    }
    expect(sentPrivacy).toBe(true);
    expect(privacyReads).toBe(live.STORED_ROWS_ATTEMPTS);
    const told = toasts.useToastStore.getState().toasts.filter((toast) => toast.title === "Recording started private");
    expect(told.map((toast) => toast.description)).toEqual(["Your privacy setting couldn't be read, so this recording was started private."]);
  });
});

describe("the privacy choice when it can be read", () => {
  it.each([[true], [false]])("privacy %s is sent as stored, without a word", async (stored) => {
    standIn.db.update("profiles", { kind: "service" } as never, (row) => row.id === ADA.id, { privacy_mode: stored });
    expect(await privacySentByAStart()).toBe(stored);
    expect(toastOf("Recording started private")).toBeUndefined();
  });
});

describe("a failed finalize", () => {
  it("stores the captured seconds with the failed mark, so that none is lost once the error is dismissed", async () => {
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    control.answer = { status: 200, body: { duration_seconds: 65, channels: 1 } };
    failNextMeetingUpdate();
    await live.endRecording(context);
    expect(toastOf("Couldn't finalize meeting")).toBeTruthy();
    context.dispatch({ type: "dismiss" });
    expect(storedMeeting()).toMatchObject({ status: "failed", duration_seconds: 77 });
  });
});

describe("an End away from the live page while the meeting cannot be read", () => {
  it.each([
    ["the sign-out's End", () => auth.useAuthStore.getState().signOut({ ask: true })],
    [
      "the launcher's conflict stop",
      async () =>
        (await import("./launcher/launcherActions")).stopConflictingRecording({ activeId: MEETING_ID, activeTitle: "Ada's call", picks: {} }),
    ],
  ] as const)("%s writes nothing over the stored duration", async (path, end) => {
    standIn.db.update("meetings", { kind: "service" } as never, () => true, { duration_seconds: 120 });
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    control.answer = { status: 200, body: { duration_seconds: 65, channels: 1 } };
    shell.answers.stop_recording = () => {
      native = null;
      return { duration_seconds: 65, channels: 1 };
    };
    // The meeting is not in the store's list, and the service answers its reads 503.
    meetings.useMeetingStore.getState().clear();
    const realFetch = globalThis.fetch;
    globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (!url.includes("/rest/v1/meetings") || (init?.method ?? "GET") !== "GET") return realFetch(input, init);
      const body = JSON.stringify({ code: "PGRST000", message: "the database is restarting", details: null, hint: null });
      return Promise.resolve(new Response(body, { status: 503, headers: { "content-type": "application/json" } }));
    };
    try {
      await end();
    } finally {
      globalThis.fetch = realFetch;
      shell.answers.stop_recording = () => {
        native = null;
        return { duration_seconds: 0, channels: 1 };
      };
    }
    expect(native).toBeNull();
    expect(storedMeeting().duration_seconds).toBe(120);
    if (path === "the launcher's conflict stop") {
      expect(toastOf("Couldn't finalize meeting")?.description).toContain("the database is restarting");
      // Once the meeting can be read, an End stores the seconds kept from the stop.
      await loadMeeting();
      await live.endRecording(context);
      expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 185 });
    }
  });
});

describe("a new recording asked for while a sign-out ends the recording", () => {
  it.each([
    ["the meeting banner's Record (a quick start)", () => recording.useNewRecordingStore.getState().quickStart("Next call")],
    ["the launcher's dialog", () => recording.useNewRecordingStore.getState().open("Next call")],
  ])("from %s is refused: no meeting is created and nothing records for the signed-out user", async (_, ask) => {
    const { SignOutQuestion } = await import("../../app/startup/SignOutQuestion");
    const { go } = renderLivePage(
      <>
        <recording.NewRecordingLauncher />
        <SignOutQuestion />
      </>,
    );
    await waitFor(() => expect(screen.getByTestId("live-meeting").dataset.phase).toBe("recording"), { timeout: 10_000 });
    await act(async () => void go()("/"));
    await screen.findByText("Dashboard page");
    control.answer = { status: 200, body: { duration_seconds: 30, channels: 1 } };
    // The End's write of the meeting waits: the question shows "Saving the recording…".
    held.hold((url) => url.includes("/rest/v1/meetings"));
    const signedOut = auth.useAuthStore.getState().signOut({ ask: true });
    fireEvent.click(await screen.findByRole("button", { name: "End recording and sign out" }, { timeout: 15_000 }));
    await until(() => held.count() > 0);
    expect(screen.getByText("Saving the recording…")).toBeTruthy();

    act(() => ask());
    const startButton = screen.queryByRole("button", { name: "Start recording" });
    if (startButton) fireEvent.click(startButton);
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    held.hold(null);
    held.release();
    expect(await signedOut).toBe(true);
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 300)));
    await recording.recordingWorkSettled();

    expect(toastOf("Recording not started")?.description).toBe("You're being signed out. Sign in again to record.");
    expect((standIn.db.rows("meetings") as unknown as Meeting[]).map((row) => row.title)).toEqual(["Ada's call"]);
    expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 42 });
    expect(startsSent).toHaveLength(1);
    expect(native).toBeNull();
  });
});

describe("the sessions of a recording", () => {
  it("a start and a Resume each record where their session begins: its first chunk and the duration before it", async () => {
    const { context } = page();
    controller.meetingCreatedHere(MEETING_ID);
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    speak("before the pause", 1_000);
    speak("still before", 3_000);
    await until(() => storedTexts().length === 2);
    control.answer = { status: 200, body: { duration_seconds: 5, channels: 1 } };
    await live.pauseRecording(context);
    await live.resumeRecording(context);
    expect(context.phase().kind).toBe("recording");
    await until(() => ((storedMeeting().metadata as Record<string, unknown[]>).recording_sessions ?? []).length === 2);
    expect(storedMeeting().metadata).toMatchObject({
      recording_sessions: [
        { first_chunk_index: 0, offset_ms: 12_000 },
        { first_chunk_index: 2, offset_ms: 17_000 },
      ],
    });
  });
});
