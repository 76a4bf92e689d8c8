// The meetings' work for a signed-in user in the main window: a page that starts while the
// native side records (the window was reloaded) saves that recording's finals again,
// whichever page it shows, but only when the signed-in user started it.
import { afterAll, beforeAll, expect, it } from "vitest";
import { useStandIn } from "../../tests/unit/standin";
import { installFakeShell } from "../features/recording/testing/fakeShell";

let recordingOwner: string | null = "user-1";
const shell = installFakeShell("main", {
  current_session_meeting_id: () => "m-running",
  current_session_owner: () => ({ meeting_id: "m-running", user_id: recordingOwner }),
  stop_recording: () => ({ duration_seconds: 3, channels: 1 }),
});
afterAll(() => shell.remove());
beforeAll(async () => {
  await useStandIn({ tables: { meetings: [], transcripts: [] } });
});

const settle = async (until: () => boolean) => {
  for (let i = 0; i < 2000 && !until(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
};

it("listens for the running recording's finals when the signed-in user started it", async () => {
  const { meetingLifecycle } = await import("./meetingLifecycle");
  const { isSaving, resetTranscriptRecorder } = await import("../features/recording/transcriptRecorder");
  recordingOwner = "user-1";
  meetingLifecycle.clear?.();
  await meetingLifecycle.start?.("user-1", { navigate: () => {} });
  await settle(() => isSaving("m-running"));
  expect(isSaving("m-running")).toBe(true);
  expect(shell.listenerCount("transcript_final")).toBe(1);
  expect(shell.calls.map((call) => call.command)).not.toContain("stop_recording");
  meetingLifecycle.clear?.();
  resetTranscriptRecorder();
}, 30_000);

it.each([
  ["another user", "user-2"],
  ["nobody named", null],
])("stops a recording that %s started instead of saving it under the signed-in user", async (_, owner) => {
  const { meetingLifecycle } = await import("./meetingLifecycle");
  const { isSaving } = await import("../features/recording/transcriptRecorder");
  recordingOwner = owner;
  shell.calls.length = 0;
  meetingLifecycle.clear?.();
  await meetingLifecycle.start?.("user-1", { navigate: () => {} });
  await settle(() => shell.calls.some((call) => call.command === "stop_recording"));
  expect(shell.calls.map((call) => call.command)).toContain("stop_recording");
  expect(isSaving("m-running")).toBe(false);
  expect(shell.listenerCount("transcript_final")).toBe(0);
}, 30_000);

it("is part of the work the main window does for each user", async () => {
  const { userScopedWork } = await import("./lifecycle");
  const { meetingLifecycle } = await import("./meetingLifecycle");
  const loaded = await Promise.all(userScopedWork.map((load) => load()));
  expect(loaded).toContain(meetingLifecycle);
}, 30_000);
