// The last writes of an End made away from the live page (the sign-out's, the launcher's
// conflict stop): the meeting completed with its whole duration, or marked "failed" with
// every second captured. Both count on the duration stored before, read as a failure when
// it could not be read: counted as 0, this run's seconds would take the stored total's place.
import { errorMessage } from "../../backend/errors";
import { useMeetingStore } from "../meetings";
import { capturedNotStored, capturedStored, markFailedKeepingSeconds, type DurationBefore } from "./recordingController";
import { finalizeRecording } from "./recordingBackend";
import { settleInserts, storedRowCount } from "./transcriptRecorder";

/**
 * Saves the inserts under way, then completes the meeting with its whole duration. Fails,
 * writing nothing, when the duration stored before could not be read.
 */
export async function completeWithWholeDuration(meetingId: string, before: DurationBefore): Promise<void> {
  await settleInserts(meetingId);
  if (!before.ok) throw new Error(before.error);
  const result = await finalizeRecording({
    meetingId,
    liveChunksInserted: storedRowCount(meetingId),
    durationSeconds: before.seconds + capturedNotStored(meetingId),
  });
  capturedStored(meetingId);
  useMeetingStore.getState().upsertMeeting(result.meeting);
}

/**
 * Marks the meeting "failed" with every captured second; nothing is written when the
 * duration stored before is unknown (the seconds stay kept for a later End). A failed
 * write only logs.
 */
export async function markFailedWhereDurationKnown(meetingId: string, before: DurationBefore): Promise<void> {
  if (!before.ok) return;
  try {
    useMeetingStore.getState().upsertMeeting(await markFailedKeepingSeconds(meetingId, before.seconds));
  } catch (error) {
    console.warn("marking the meeting failed did not save", errorMessage(error));
  }
}
