// Who a recording belongs to while its start or End is under way, end to end in the
// interface: a fake shell and control endpoint, the real client against the stand-in, the
// real sign-out sequence. A start belongs to the user who asked for it; an End is one
// operation per meeting; a sign-out reports nothing it could not stop as ended.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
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
  held.hold(null);
  held.release();
  recorder.resetTranscriptRecorder();
  toasts.useToastStore.getState().clear();
  meetings.useMeetingStore.getState().clear();
  shell.calls.length = 0;
  control.stops = 0;
  control.answer = { status: 200, body: { duration_seconds: 0, channels: 1 } };
  native = null;
  startsSent = [];
  startGate = Promise.resolve();
  expect((await auth.useAuthStore.getState().signIn(ADA)).ok).toBe(true);
  await until(() => auth.useAuthStore.getState().user?.id === ADA.id);
});

afterEach(() => {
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
    await (await import(".")).startsSettled();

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
