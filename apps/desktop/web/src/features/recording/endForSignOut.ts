// Ending the signed-in user's recording before their session ends. It is the live page's
// End without a page: the capture stops, the finals still arriving and the inserts still
// under way are saved within the finalize limit, and the meeting is completed, so that the
// owner's meeting holds every word spoken before the sign-out and nothing runs on for
// whoever signs in next. A capture that cannot be stopped is never reported as ended.
import { errorMessage } from "../../backend/errors";
import { withTimeout } from "../../lib/withTimeout";
import { NativeBridge } from "../../native";
import { Toasts } from "../../stores/toastStore";
import { DRAIN_WAIT_MS, FINALIZE_LIMIT_MS } from "./liveRecording";
import { completeWithWholeDuration, markFailedWhereDurationKnown } from "./endAwayFromPage";
import {
  endUnderWay,
  NO_RECORDING_IN_PROGRESS,
  oneEndPerMeeting,
  readDurationBeforeEnd,
  STOP_LIMIT_MS,
  stopKeepingSeconds,
  trackStop,
} from "./recordingController";
import { endSaving } from "./transcriptRecorder";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function stillRecords(meetingId: string): Promise<boolean> {
  try {
    return (await NativeBridge.currentSessionMeetingId()) === meetingId;
  } catch {
    return true;
  }
}

/**
 * Stops the capture: through the control endpoint, and when that fails, through the
 * native command. Answers the failure when the capture still runs after both.
 */
async function stopForSignOut(meetingId: string): Promise<string | null> {
  try {
    await stopKeepingSeconds(meetingId, "stopRecording http");
    return null;
  } catch (error) {
    const message = errorMessage(error);
    if (message.includes(NO_RECORDING_IN_PROGRESS)) return null;
    console.warn("stopping the recording at sign-out failed", message);
    try {
      await withTimeout(trackStop(meetingId, NativeBridge.stopRecording()), STOP_LIMIT_MS, "stopRecording");
      return null;
    } catch (fallbackError) {
      console.warn("stopping the recording with the native command failed", errorMessage(fallbackError));
      return (await stillRecords(meetingId)) ? message : null;
    }
  }
}

/** Ends the running recording of `meetingId`; failures are logged or shown, the sign-out goes on. */
export async function endRecordingForSignOut(meetingId: string): Promise<void> {
  // An End already running for the meeting is the one End: it is waited for, and only a
  // capture it left running is ended here.
  const running = endUnderWay(meetingId);
  if (running) {
    await running;
    if (!(await stillRecords(meetingId))) return;
  }
  await oneEndPerMeeting(meetingId, () => endOnce(meetingId));
}

async function endOnce(meetingId: string): Promise<void> {
  const remembered = await readDurationBeforeEnd(meetingId);
  const stopFailure = await stopForSignOut(meetingId);
  if (stopFailure !== null) {
    await markFailedWhereDurationKnown(meetingId, remembered);
    Toasts.error("Couldn't stop recording", stopFailure);
    await endSaving(meetingId);
    return;
  }
  // The last results of the stopped stream are still saved under the owner's session.
  await sleep(DRAIN_WAIT_MS);
  try {
    await withTimeout(completeWithWholeDuration(meetingId, remembered), FINALIZE_LIMIT_MS, "finalizeRecording");
  } catch (error) {
    console.warn("finishing the recording at sign-out failed", errorMessage(error));
    await markFailedWhereDurationKnown(meetingId, remembered);
  }
  await endSaving(meetingId);
}
