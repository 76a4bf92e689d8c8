// Ending the signed-in user's recording before their session ends. It is the live page's
// End without a page: the capture stops, the finals still arriving and the inserts still
// under way are saved within the finalize limit, and the meeting is completed, so that the
// owner's meeting holds every word spoken before the sign-out and nothing runs on for
// whoever signs in next.
import { errorMessage } from "../../backend/errors";
import { withTimeout } from "../../lib/withTimeout";
import { ControlServerClient } from "../../native";
import { useMeetingStore } from "../meetings";
import { DRAIN_WAIT_MS, FINALIZE_LIMIT_MS, NO_RECORDING_IN_PROGRESS, STOP_LIMIT_MS } from "./liveRecording";
import { finalizeRecording, updateMeetingRow } from "./recordingBackend";
import { endSaving, settleInserts, storedRowCount } from "./transcriptRecorder";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function durationBefore(meetingId: string): Promise<number> {
  try {
    return (await useMeetingStore.getState().getMeeting(meetingId))?.duration_seconds ?? 0;
  } catch {
    return 0;
  }
}

/** Ends the running recording of `meetingId`; failures are logged, the sign-out goes on. */
export async function endRecordingForSignOut(meetingId: string): Promise<void> {
  const remembered = await durationBefore(meetingId);
  let captured = 0;
  try {
    captured = (await withTimeout(ControlServerClient.stopViaControlServer(), STOP_LIMIT_MS, "stopRecording http"))
      .duration_seconds;
  } catch (error) {
    const message = errorMessage(error);
    if (!message.includes(NO_RECORDING_IN_PROGRESS)) console.warn("stopping the recording at sign-out failed", message);
  }
  // The last results of the stopped stream are still saved under the owner's session.
  await sleep(DRAIN_WAIT_MS);
  try {
    await withTimeout(
      (async () => {
        await settleInserts(meetingId);
        const result = await finalizeRecording({
          meetingId,
          liveChunksInserted: storedRowCount(meetingId),
          durationSeconds: remembered + captured,
        });
        useMeetingStore.getState().upsertMeeting(result.meeting);
      })(),
      FINALIZE_LIMIT_MS,
      "finalizeRecording",
    );
  } catch (error) {
    console.warn("finishing the recording at sign-out failed", errorMessage(error));
    try {
      await updateMeetingRow(meetingId, { status: "failed" });
    } catch (markError) {
      console.warn("marking the meeting failed did not save", errorMessage(markError));
    }
  }
  await endSaving(meetingId);
}
