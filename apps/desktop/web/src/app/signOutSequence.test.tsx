// Signing out while a recording runs, against the stand-in through the real client: the
// user is asked first and may stay; ending it saves every final spoken before the
// sign-out, completes the meeting and closes the companion windows before the session
// ends; a session that ends without asking (expired, ended elsewhere) stops it all the same.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "../../tests/unit/standin";
import { installFakeShell, startFakeControlEndpoint, type FakeControlEndpoint, type FakeShell } from "../features/recording/testing/fakeShell";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000ada1", email: "ada@example.com", password: "correct horse battery" };
const MEETING = "m-ada";

let standIn: BackendStandIn;
let control: FakeControlEndpoint;
let shell: FakeShell;
let nativeMeeting: string | null = null;
let auth: typeof import("../stores/authStore");
let recorder: typeof import("../features/recording/transcriptRecorder");
let BackendClient: typeof import("../backend/client").BackendClient;

beforeAll(async () => {
  standIn = await useStandIn();
  control = await startFakeControlEndpoint();
  control.answer = { status: 200, body: { duration_seconds: 7, channels: 1 } };
  control.onStop = () => void (nativeMeeting = null);
  shell = installFakeShell("main", {
    get_control_server_info: () => ({ port: control.port, token: control.token }),
    current_session_meeting_id: () => nativeMeeting,
    current_session_owner: () => (nativeMeeting ? { meeting_id: nativeMeeting, user_id: ADA.id } : null),
    stop_recording: () => ({ duration_seconds: 0, channels: 1 }),
    hide_copilot_popout: () => null,
    hide_meeting_banner: () => null,
  });
  auth = await import("../stores/authStore");
  recorder = await import("../features/recording/transcriptRecorder");
  BackendClient = (await import("../backend/client")).BackendClient;
  const { signOutSequenceWork } = await import("./signOutSequence");
  await signOutSequenceWork.start({ navigate: () => {} } as never);
  await auth.useAuthStore.getState().init();
});

afterAll(async () => {
  cleanup();
  shell.remove();
  await control.close();
});

beforeEach(async () => {
  standIn.reset({
    tables: {
      profiles: [{ id: ADA.id, email: ADA.email }],
      meetings: [{ id: MEETING, owner_id: ADA.id, title: "Ada's call", status: "recording", duration_seconds: 5, metadata: {} }],
      transcripts: [],
    },
    ownerColumns: { profiles: "id", meetings: "owner_id" },
    users: [ADA],
    auth: { skipSecondStep: true },
    functions: { "meeting-finalize": { json: {} } },
  });
  recorder.resetTranscriptRecorder();
  shell.calls.length = 0;
  control.stops = 0;
  expect((await auth.useAuthStore.getState().signIn(ADA)).ok).toBe(true);
  await until(() => auth.useAuthStore.getState().user?.id === ADA.id);
  nativeMeeting = MEETING;
  recorder.beginSaving(MEETING, 0);
  speak("first words", 100);
  speak("second words", 600);
});

function speak(text: string, startMs: number): void {
  shell.emit("transcript_final", { meeting_id: MEETING, is_final: true, transcript: text, start_ms: startMs, end_ms: startMs + 400, channel: 0 });
}

async function until(condition: () => boolean | Promise<boolean>): Promise<void> {
  for (let i = 0; i < 2000 && !(await condition()); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(await condition()).toBe(true);
}

const storedTexts = () => (standIn.db.rows("transcripts") as Record<string, unknown>[]).map((row) => row.text);
const storedMeeting = () => (standIn.db.rows("meetings") as Record<string, unknown>[])[0];
const commands = () => shell.calls.map((call) => call.command);

async function renderQuestion() {
  const { SignOutQuestion } = await import("./startup/SignOutQuestion");
  render(<SignOutQuestion />);
}

describe("signing out while a recording runs", () => {
  it("asks first, and staying signed in leaves the recording running", async () => {
    await renderQuestion();
    const signedOut = auth.useAuthStore.getState().signOut({ ask: true });
    fireEvent.click(await screen.findByRole("button", { name: "Stay signed in" }, { timeout: 15_000 }));
    expect(screen.getByText("A recording is running")).toBeTruthy();
    expect(await signedOut).toBe(false);
    expect(auth.useAuthStore.getState().user?.id).toBe(ADA.id);
    expect(control.stops).toBe(0);
    expect(recorder.isSaving(MEETING)).toBe(true);
    cleanup();
  });

  it("ends it as End does before the session ends: every final saved, the meeting completed, the windows closed", async () => {
    await renderQuestion();
    const signedOut = auth.useAuthStore.getState().signOut({ ask: true });
    fireEvent.click(await screen.findByRole("button", { name: "End recording and sign out" }, { timeout: 15_000 }));
    await until(() => control.stops === 1);
    // Still under the owner's session: a final of the stopped stream's drain is kept.
    expect(auth.useAuthStore.getState().user?.id).toBe(ADA.id);
    act(() => speak("last words before the stop", 1100));
    expect(await signedOut).toBe(true);
    expect(storedTexts()).toEqual(["first words", "second words", "last words before the stop"]);
    expect(storedMeeting()).toMatchObject({ status: "completed", duration_seconds: 12 });
    expect(commands()).toEqual(expect.arrayContaining(["hide_copilot_popout", "hide_meeting_banner"]));
    expect(auth.useAuthStore.getState().user).toBeNull();
    expect(recorder.isSaving(MEETING)).toBe(false);
    await until(() => screen.queryByText("A recording is running") === null);
    cleanup();
  });

  it("a session that ends while the question is open ends the recording whatever the answer", async () => {
    await renderQuestion();
    const signedOut = auth.useAuthStore.getState().signOut({ ask: true });
    const stay = await screen.findByRole("button", { name: "Stay signed in" }, { timeout: 15_000 });
    await BackendClient.auth.signOut(); // it expired, or another window ended it
    await until(() => auth.useAuthStore.getState().user === null);
    fireEvent.click(stay);
    expect(await signedOut).toBe(true);
    expect(control.stops).toBe(1);
    expect(recorder.isSaving(MEETING)).toBe(false);
    await until(() => screen.queryByText("A recording is running") === null);
    cleanup();
  });

  it.each([
    ["a sign-out that cannot ask (no window shows the question)", () => auth.useAuthStore.getState().signOut({ ask: true })],
    ["a session ended without the sign-out sequence", () => BackendClient.auth.signOut()],
  ])("%s still stops the recording", async (_, end) => {
    await end();
    await until(() => control.stops === 1 && commands().includes("hide_meeting_banner"));
    await until(() => auth.useAuthStore.getState().user === null);
  });
});
