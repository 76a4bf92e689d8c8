// The live recording's actions end to end in the interface: a fake shell and control
// endpoint, the real backend client against the stand-in.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";
import type { Meeting } from "../meetings";
import { installFakeShell, startFakeControlEndpoint, type FakeControlEndpoint, type FakeShell } from "./testing/fakeShell";

type LiveContext = import("./liveRecording").LiveRecordingContext;

// Real requests to the stand-in (and the drain waits): more than the defaults on a loaded machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000b2", email: "grace@example.com", password: "correct horse battery" };
const MEETING_ID = "m-live";

let standIn: BackendStandIn;
let control: FakeControlEndpoint;
let shell: FakeShell;
let live: typeof import("./liveRecording");
let recorder: typeof import("./transcriptRecorder");
let phases: typeof import("./livePhase");
let meetings: typeof import("../meetings");
let toasts: typeof import("../../stores/toastStore");
let auth: typeof import("../../stores/authStore");
let BackendClient: typeof import("../../backend/client").BackendClient;

/** The session the fake native side runs: which meeting records. */
let nativeMeeting: string | null = null;
/** The native start answers once this settles (a test may hold it). */
let startGate: Promise<void> = Promise.resolve();

interface SeedExtra {
  transcripts?: Record<string, unknown>[];
  meeting?: Partial<Meeting>;
  insertsFail?: boolean;
  /** Reads of the transcript rows that fail before they answer again. */
  failedReads?: number;
  /** The most rows one read answers. */
  maxRows?: number;
}

function seed(extra: SeedExtra = {}) {
  standIn.reset({
    ...(extra.failedReads ? { tableFailures: { transcripts: { status: 503, code: "PGRST000", message: "the database is restarting", methods: ["GET"], times: extra.failedReads } } } : {}),
    ...(extra.maxRows ? { maxRows: extra.maxRows } : {}),
    tables: {
      profiles: [{ id: USER.id, email: USER.email, privacy_mode: true, profile_facts: { company: "Globex" } }],
      meetings: [
        {
          id: MEETING_ID,
          owner_id: USER.id,
          title: "Weekly",
          kind: "meeting",
          status: "recording",
          duration_seconds: 12,
          metadata: { keep: 1 },
          ...extra.meeting,
        },
      ],
      transcripts: extra.transcripts ?? [],
      action_items: [],
    },
    ownerColumns: { profiles: "id", meetings: "owner_id", ...(extra.insertsFail ? { transcripts: "owner_id" } : {}) },
    users: [{ id: USER.id, email: USER.email, password: USER.password }],
    functions: { "deepgram-token": { json: { key: "dg-key" } }, "meeting-finalize": { json: {} } },
    rpc: { log_audit: { json: null } },
  });
}

beforeAll(async () => {
  standIn = await useStandIn();
  control = await startFakeControlEndpoint();
  shell = installFakeShell("main", {
    get_control_server_info: () => ({ port: control.port, token: control.token }),
    current_session_meeting_id: () => nativeMeeting,
    current_session_owner: () => (nativeMeeting ? { meeting_id: nativeMeeting, user_id: USER.id } : null),
    start_recording: async (args) => {
      await startGate;
      const id = String(args?.meetingId);
      if (nativeMeeting && nativeMeeting !== id) throw "recording is already in progress";
      nativeMeeting = id;
      return { sample_rate: 48000, channels: 2, started_at_unix_ms: Date.now(), system_audio: true };
    },
    stop_recording: () => {
      if (!nativeMeeting) throw "no recording in progress";
      nativeMeeting = null;
      return { duration_seconds: 0, channels: 1 };
    },
  });
  live = await import("./liveRecording");
  recorder = await import("./transcriptRecorder");
  phases = await import("./livePhase");
  meetings = await import("../meetings");
  toasts = await import("../../stores/toastStore");
  auth = await import("../../stores/authStore");
  BackendClient = (await import("../../backend/client")).BackendClient;
});

afterAll(async () => {
  shell.remove();
  await control.close();
});

/** Seeds the backend (which ends every session) and signs the user in again. */
async function prepare(extra: Parameters<typeof seed>[0] = {}): Promise<void> {
  seed(extra);
  await auth.useAuthStore.getState().signIn({ email: USER.email, password: USER.password });
}

beforeEach(async () => {
  recorder.resetTranscriptRecorder();
  (await import("./recordingController")).forgetRecordings();
  toasts.useToastStore.getState().clear();
  meetings.useMeetingStore.getState().clear();
  shell.calls.length = 0;
  control.stops = 0;
  control.answer = { status: 200, body: { duration_seconds: 0, channels: 1 } };
  nativeMeeting = null;
  startGate = Promise.resolve();
  shell.hold([]);
  vi.restoreAllMocks();
});

/** A page's handle: its phase, the route it went to, and the meeting in the store. */
function page() {
  let phase = phases.INITIAL_PHASE;
  const visited: string[] = [];
  /** The store's status of the meeting at each navigation, and whether it replaced the entry. */
  const departures: { path: string; storeStatus: string | undefined; replace: boolean }[] = [];
  const held: Meeting[] = [];
  const storeRow = () => meetings.useMeetingStore.getState().meetings.find((m) => m.id === MEETING_ID) ?? null;
  const context = {
    meetingId: MEETING_ID,
    meeting: storeRow,
    phase: () => phase,
    dispatch: (event: Parameters<typeof phases.livePhaseReducer>[1]) => void (phase = phases.livePhaseReducer(phase, event)),
    navigate: (path: string, options?: { replace?: boolean }) => {
      visited.push(path);
      departures.push({ path, storeStatus: storeRow()?.status, replace: options?.replace === true });
    },
    holdUntilDismissed: (row: Meeting) => void held.push(row),
    settle: (row?: Meeting) => {
      held.length = 0;
      if (row) meetings.useMeetingStore.getState().upsertMeeting(row);
    },
    setStartedMeeting: () => {},
  };
  return { context, visited, departures, held, phase: () => phase };
}

async function loadMeeting(): Promise<Meeting> {
  const meeting = await meetings.useMeetingStore.getState().getMeeting(MEETING_ID);
  expect(meeting).not.toBeNull();
  return meeting!;
}

const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => `${toast.variant}:${toast.title}`);
const storedMeeting = async () => (await standIn.db.rows("meetings"))[0] as unknown as Meeting;
const storedTranscripts = () =>
  (standIn.db.rows("transcripts") as Record<string, unknown>[]).map((row) => [row.chunk_index, row.text, row.source, row.speaker_label]);

/** A stored transcript row of the meeting. */
function row(chunk: number, text: string, startMs: number, channel = 0) {
  return {
    meeting_id: MEETING_ID,
    chunk_index: chunk,
    start_ms: startMs,
    end_ms: startMs + 400,
    text,
    source: channel === 1 ? "system" : "mic",
    speaker_label: channel === 1 ? "Other" : "You",
  };
}

/** A final of the meeting as the shell delivers it. */
function final(text: string, startMs: number, channel = 0) {
  return { event: "transcript_final", payload: { meeting_id: MEETING_ID, is_final: true, transcript: text, start_ms: startMs, end_ms: startMs + 400, channel } };
}

function speak(text: string, startMs: number, channel?: number, meetingId = MEETING_ID): void {
  shell.emit("transcript_final", {
    meeting_id: meetingId,
    is_final: true,
    transcript: text,
    start_ms: startMs,
    end_ms: startMs + 400,
    ...(channel === undefined ? {} : { channel }),
  });
}

async function until(condition: () => boolean | Promise<boolean>): Promise<void> {
  for (let i = 0; i < 300 && !(await condition()); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(await condition()).toBe(true);
}

describe("live recording", () => {
  it("starts with the user's settings, saves finals after the stored ones, and ends as a completed meeting", async () => {
    await prepare({ transcripts: [{ meeting_id: MEETING_ID, chunk_index: 4, start_ms: 0, end_ms: 100, text: "before", source: "mic", speaker_label: "You" }] });
    const { context, visited, departures, phase } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    expect(phase()).toMatchObject({ kind: "recording", systemAudio: true, channels: 2, baselineMs: 12_000 });
    expect(shell.calls.find((call) => call.command === "start_recording")?.args).toEqual({
      meetingId: MEETING_ID,
      deepgramToken: "dg-key",
      keywords: ["company", "Globex"],
      privacyMode: true,
      aecEnabled: true,
      userId: USER.id,
    });

    shell.emit("transcript_partial", { meeting_id: MEETING_ID, is_final: false, transcript: "hel", start_ms: 1000, end_ms: 1100 });
    expect(recorder.recordedTranscript(MEETING_ID)).toMatchObject({ partial: "hel", status: "streaming" });
    speak("hello there", 1000, 0);
    speak("hi", 1500, 1);
    speak("elsewhere", 1600, 0, "another-meeting");
    await until(() => standIn.db.rows("transcripts").length === 3);

    control.answer = { status: 200, body: { duration_seconds: 30.4, channels: 2 } };
    const ending = live.endRecording(context);
    speak("last words", 2000, 0); // arrives during the drain wait
    await ending;
    expect(control.stops).toBe(1);
    expect(storedTranscripts()).toEqual([
      [4, "before", "mic", "You"],
      [5, "hello there", "mic", "You"],
      [6, "hi", "system", "Other"],
      [7, "last words", "mic", "You"],
    ]);
    expect(await storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 42 });
    expect(visited).toEqual([`/meeting/${MEETING_ID}`]);
    // The review page replaces the live page's entry, so "Back" there leaves the meeting.
    expect(departures[0].replace).toBe(true);
    const saved = toasts.useToastStore.getState().toasts.find((toast) => toast.title === "Meeting saved");
    // The row stored before counts: saving began after loading it.
    expect(saved?.description).toBe("0:42 captured · 4 transcript chunks");
  });

  it("never stops another meeting's recording: pause treats it as nothing captured", async () => {
    await prepare();
    const { context, phase } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    nativeMeeting = "someone-else"; // the capture now belongs to another meeting
    await live.pauseRecording(context);
    expect(control.stops).toBe(0);
    expect(phase()).toEqual({ kind: "paused" });
    expect(await storedMeeting()).toMatchObject({ status: "paused", duration_seconds: 12 });
    expect(toastTitles()).toContain("success:Recording paused");
  });

  it.each([
    ["with transcript rows, completes it", true, "completed"],
    ["without any, discards it", false, "discarded"],
  ])("ending a meeting whose capture is not running %s", async (_, hasRows, status) => {
    await prepare(hasRows ? { transcripts: [{ meeting_id: MEETING_ID, chunk_index: 0, start_ms: 0, end_ms: 10, text: "kept", source: null, speaker_label: null }] } : {});
    const { context, visited } = page();
    await loadMeeting();
    context.dispatch({ type: "startFailed", message: "x" }); // e.g. after a failed start: phase "error"
    await live.endRecording(context);
    expect(control.stops).toBe(0);
    expect(await storedMeeting()).toMatchObject({ status, duration_seconds: 12 });
    expect(visited).toEqual([hasRows ? `/meeting/${MEETING_ID}` : "/"]);
    const audits = () => standIn.procedures.calls.filter((call) => call.name === "log_audit");
    if (!hasRows) await until(() => audits().length === 1);
    expect(audits().map((call) => call.body)).toEqual(
      hasRows ? [] : [{ p_actor_user_id: USER.id, p_action: "meeting.discard", p_target_type: "meeting", p_target_id: MEETING_ID, p_metadata: { reason: "no_active_capture" } }],
    );
  });

  it("counts a final whose row could not be stored as failed, not as saved", async () => {
    await prepare({ insertsFail: true });
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    speak("lost", 100, 0);
    control.answer = { status: 200, body: { duration_seconds: 3, channels: 1 } };
    await live.endRecording(context);
    expect(recorder.recordedTranscript(MEETING_ID).failedInserts).toBe(1);
    const saved = toasts.useToastStore.getState().toasts.find((toast) => toast.title === "Meeting saved");
    expect(saved?.description).toBe("0:15 captured · 0 transcript chunks");
  });

  it("shows the native refusal when another meeting records, and forgets the start", async () => {
    await prepare();
    nativeMeeting = "other";
    const { context, phase } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(false);
    expect(phase()).toEqual({ kind: "error", message: "recording is already in progress" });
    expect(toastTitles()).toContain("error:Couldn't start recording");
    expect(recorder.isSaving(MEETING_ID)).toBe(false);
  });

  it("stamps two metadata events arriving together without losing either", async () => {
    await prepare();
    recorder.beginSaving(MEETING_ID, 0);
    shell.emit("transcript_metadata", { meeting_id: MEETING_ID, request_id: "a", duration_seconds: 10, channels: 2 });
    shell.emit("transcript_metadata", { meeting_id: MEETING_ID, request_id: "b", duration_seconds: 5, channels: 1 });
    await until(async () => ((await storedMeeting()).metadata as { deepgram_segments?: unknown[] })?.deepgram_segments?.length === 2);
    expect((await storedMeeting()).metadata).toMatchObject({ keep: 1, deepgram_duration_seconds: 15, deepgram_channels: 2, deepgram_request_id: "b" });
  });

  it.each([
    ["Discard from paused", "paused", "discarded", (context: LiveContext) => live.discardRecording(context)],
    ["End with no capture running", "error", "discarded", (context: LiveContext) => live.endRecording(context)],
    ["Force end", "finalizing", "failed", (context: LiveContext) => live.forceEndRecording(context, 31)],
  ] as const)("%s leaves for \"/\" before the store changes the meeting's status", async (_, from, status, exit) => {
    await prepare();
    const { context, departures } = page();
    await loadMeeting();
    if (from === "paused") context.dispatch({ type: "meetingIsPaused" });
    if (from === "error") context.dispatch({ type: "fail", message: "x" });
    if (from === "finalizing") {
      context.dispatch({ type: "end" });
      context.dispatch({ type: "finalizeProgress", progress: { phase: "marking" } });
    }
    await exit(context);
    // Had the status changed first, the dispatcher would have swapped the page out and
    // the navigation would never have happened.
    expect(departures).toEqual([{ path: "/", storeStatus: "recording", replace: false }]);
    expect(await storedMeeting()).toMatchObject({ status });
    await until(() => context.meeting()?.status === status);
  });

  it.each([
    ["a failed stop", "stop"],
    ["a failed finalize", "finalize"],
  ] as const)("after %s the meeting is failed but the page stays to show its error banner", async (_, failing) => {
    await prepare();
    const { context, phase, held, visited } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    if (failing === "stop") control.answer = { status: 500, body: "device wedged" };
    else {
      control.answer = { status: 200, body: { duration_seconds: 1, channels: 1 } };
      const from = BackendClient.from.bind(BackendClient);
      // The meeting's completion fails once; its other writes go through.
      vi.spyOn(BackendClient, "from").mockImplementation(((table: string) => {
        const real = from(table);
        if (table !== "meetings" || phase().kind !== "finalizing" || held.length > 0) return real;
        return new Proxy(real, {
          get: (target, name) =>
            name === "update"
              ? (columns: Record<string, unknown>) =>
                  columns.status === "completed" && !finalizeFailed++
                    ? { eq: () => ({ select: () => ({ maybeSingle: async () => ({ data: null, error: { message: "row locked" } }) }) }) }
                    : target.update(columns)
              : Reflect.get(target, name),
        });
      }) as typeof BackendClient.from);
    }
    let finalizeFailed = 0;
    await live.endRecording(context);
    expect(phase().kind).toBe("error");
    expect(visited).toEqual([]);
    expect(await storedMeeting()).toMatchObject({ status: "failed" });
    // The store keeps the row until the banner is dismissed: its status would swap the page.
    expect(context.meeting()?.status).toBe("recording");
    expect(held.map((row) => row.status)).toEqual(["failed"]);
  });

  it("an End while the start is under way leaves no capture running", async () => {
    await prepare();
    let openGate = () => {};
    startGate = new Promise((resolve) => (openGate = resolve));
    const { context, visited } = page();
    const starting = live.runStartSequence(context, await loadMeeting());
    expect(context.phase().kind).toBe("starting");
    await live.endRecording(context); // nothing records yet: the meeting is discarded
    expect(visited).toEqual(["/"]);
    openGate();
    expect(await starting).toBe(false);
    expect(nativeMeeting).toBeNull();
    expect(recorder.isSaving(MEETING_ID)).toBe(false);
  });

  it("waiting for inserts still under way counts inside the finalize limit", async () => {
    await prepare();
    const { context, phase } = page();
    await loadMeeting();
    recorder.beginSaving(MEETING_ID, 0);
    context.dispatch({ type: "meetingIsPaused" });
    // The backend never answers this insert.
    const from = BackendClient.from.bind(BackendClient);
    vi.spyOn(BackendClient, "from").mockImplementation(((table: string) =>
      table === "transcripts" ? { insert: () => new Promise(() => {}) } : from(table)) as typeof BackendClient.from);
    speak("stuck", 100, 0);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const ending = live.endRecording(context);
      await vi.advanceTimersByTimeAsync(live.FINALIZE_LIMIT_MS + 10);
      vi.useRealTimers();
      await ending;
    } finally {
      vi.useRealTimers();
    }
    expect(phase()).toMatchObject({ kind: "error" });
    expect(toastTitles()).toContain("error:Couldn't finalize meeting");
    expect(await storedMeeting()).toMatchObject({ status: "failed" });
  });

  it("a live page started again over a running recording stores a final handed over again once", async () => {
    await prepare({ transcripts: [row(0, "stored before the reload", 100)] });
    nativeMeeting = MEETING_ID;
    // The old page was handed it last: the shell hands it over again.
    shell.hold(["transcript_final"], [final("stored before the reload", 100)]);
    const { context } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    speak("new", 900, 0);
    await until(() => standIn.db.rows("transcripts").length >= 2);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(storedTranscripts()).toEqual([
      [0, "stored before the reload", "mic", "You"],
      [1, "new", "mic", "You"],
    ]);
  });

  it("a final of a resumed session that reads like one before the pause is stored too", async () => {
    await prepare();
    const { context, phase } = page();
    expect(await live.runStartSequence(context, await loadMeeting())).toBe(true);
    speak("Okay.", 1200, 0);
    await until(() => standIn.db.rows("transcripts").length === 1);
    await live.pauseRecording(context);
    expect(phase()).toEqual({ kind: "paused" });
    await live.resumeRecording(context);
    expect(phase()).toMatchObject({ kind: "recording" });
    // The new native session's timeline starts at 0 again.
    speak("Okay.", 1200, 0);
    speak("Go on.", 200, 0);
    await until(() => standIn.db.rows("transcripts").length === 3);
    expect(storedTranscripts()).toEqual([
      [0, "Okay.", "mic", "You"],
      [1, "Okay.", "mic", "You"],
      [2, "Go on.", "mic", "You"],
    ]);
    expect(recorder.recordedTranscript(MEETING_ID).finals.map((segment) => segment.transcript)).toEqual(["Okay.", "Okay.", "Go on."]);
  });

  // A reload while the native side records: the rows stored before, what the shell hands
  // over on listening (led by what the page before was handed last), and what comes live.
  it.each([
    {
      name: "the first read of the stored rows fails",
      extra: { failedReads: 2 },
      stored: [row(0, "a", 100), row(1, "b", 600)],
      handedAgain: [final("a", 100), final("b", 600)],
      heldMeanwhile: [final("c", 1200)],
      after: [final("d", 1800, 1)],
      expected: ["0 a", "1 b", "2 c", "3 d"],
    },
    {
      name: "each read answers fewer rows than are stored",
      extra: { maxRows: 2 },
      stored: [row(0, "a", 100), row(1, "b", 600), row(2, "c", 1100), row(3, "d", 1600), row(4, "e", 2100)],
      handedAgain: [final("d", 1600), final("e", 2100)],
      heldMeanwhile: [],
      after: [final("f", 2600)],
      expected: ["0 a", "1 b", "2 c", "3 d", "4 e", "5 f"],
    },
    {
      name: "the page before was handed finals of a paused and a resumed session",
      extra: {},
      stored: [row(0, "Okay.", 1200), row(1, "Pause here.", 1800), row(2, "Okay.", 1200)],
      handedAgain: [final("Okay.", 1200), final("Pause here.", 1800), final("Okay.", 1200)],
      heldMeanwhile: [final("Okay.", 1200, 1)],
      after: [final("Resumed.", 2400)],
      expected: ["0 Okay.", "1 Pause here.", "2 Okay.", "3 Okay.", "4 Resumed."],
    },
    {
      name: "the resumed session's like final came while the page reloaded",
      extra: {},
      stored: [row(0, "Okay.", 1200), row(1, "Pause here.", 1800)],
      handedAgain: [final("Okay.", 1200), final("Pause here.", 1800)],
      heldMeanwhile: [final("Okay.", 1200)],
      after: [],
      expected: ["0 Okay.", "1 Pause here.", "2 Okay."],
    },
  ])("after a reload in which $name, each final is stored once, in order", async ({ extra, stored, handedAgain, heldMeanwhile, after, expected }) => {
    await prepare({ ...extra, transcripts: stored });
    nativeMeeting = MEETING_ID;
    shell.hold(["transcript_final"], handedAgain);
    heldMeanwhile.forEach(({ payload }) => shell.emit("transcript_final", payload));
    await recorder.resumeSavingTheRunningRecording(USER.id);
    expect(recorder.isSaving(MEETING_ID)).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 0)); // the hand-over
    after.forEach(({ payload }) => shell.emit("transcript_final", payload));
    await until(() => standIn.db.rows("transcripts").length >= expected.length);
    await recorder.settleInserts(MEETING_ID);
    expect(storedTranscripts().map(([chunk, text]) => `${chunk} ${text}`)).toEqual(expected);
    expect(recorder.recordedTranscript(MEETING_ID).finals.map((segment) => `${segment.chunk_index} ${segment.transcript}`)).toEqual(expected);
  });
});
