// The meetings' work for a signed-in user in the main window: a page that starts while the
// native side records (the window was reloaded) saves that recording's finals again,
// whichever page it shows.
import { afterAll, expect, it } from "vitest";
import { useStandIn } from "../../tests/unit/standin";
import { installFakeShell } from "../features/recording/testing/fakeShell";

const shell = installFakeShell("main", { current_session_meeting_id: () => "m-running" });
afterAll(() => shell.remove());

it("listens for the running recording's finals from the user's start on", async () => {
  await useStandIn({ tables: { meetings: [], transcripts: [] } });
  const { meetingLifecycle } = await import("./meetingLifecycle");
  const { isSaving, resetTranscriptRecorder } = await import("../features/recording/transcriptRecorder");
  meetingLifecycle.clear?.();
  await meetingLifecycle.start?.("user-1", { navigate: () => {} });
  for (let i = 0; i < 500 && !isSaving("m-running"); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(isSaving("m-running")).toBe(true);
  expect(shell.listenerCount("transcript_final")).toBe(1);
  resetTranscriptRecorder();
}, 30_000);

it("is part of the work the main window does for each user", async () => {
  const { userScopedWork } = await import("./lifecycle");
  const { meetingLifecycle } = await import("./meetingLifecycle");
  const loaded = await Promise.all(userScopedWork.map((load) => load()));
  expect(loaded).toContain(meetingLifecycle);
}, 30_000);
