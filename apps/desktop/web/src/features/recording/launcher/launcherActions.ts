// What the launcher does: create the meeting (linking picked documents), or, while the
// native side records another meeting, let the user go there or stop it first.
import { BackendClient } from "../../../backend/client";
import { errorMessage } from "../../../backend/errors";
import { withTimeout } from "../../../lib/withTimeout";
import { NativeBridge } from "../../../native";
import { Toasts } from "../../../stores/toastStore";
import { useMeetingStore } from "../../meetings";
import { STOP_LIMIT_MS } from "../liveRecording";
import { completeWithWholeDuration, markFailedWhereDurationKnown } from "../endAwayFromPage";
import { endUnderWay, meetingCreatedHere, oneEndPerMeeting, readDurationBeforeEnd, trackStop } from "../recordingController";
import { endSavingAfterDrain } from "../transcriptRecorder";
import { conflictTitle, type PickList } from "./launcherRules";

export interface Conflict {
  activeId: string;
  activeTitle: string;
  picks: PickList;
}

async function linkDocuments(meetingId: string, picks: PickList): Promise<void> {
  const entries = Object.entries(picks);
  if (entries.length === 0) return;
  const results = await Promise.allSettled(
    entries.map(async ([documentId, usage]) => {
      const { error } = await BackendClient.from("documents").update({ meeting_id: meetingId, usage }).eq("id", documentId);
      if (error) throw new Error(error.message);
    }),
  );
  const failed = results.filter((result) => result.status === "rejected").length;
  if (failed > 0) {
    Toasts.warning("Some attachments didn't save", `${failed} of ${entries.length} couldn't be linked. The meeting is still recording.`);
  }
}

/** Creates the meeting and opens its live page, which starts the capture. */
export async function createRecording(title: string | null, picks: PickList, go: (path: string) => void): Promise<void> {
  let meetingId: string;
  try {
    meetingId = (await useMeetingStore.getState().createMeeting({ title: title ?? "New recording" })).id;
    meetingCreatedHere(meetingId);
  } catch (error) {
    Toasts.error("Couldn't start recording", errorMessage(error, "Unknown error"));
    return;
  }
  await linkDocuments(meetingId, picks);
  go(`/meeting/${meetingId}`);
}

/** The meeting the native side records now, or null (also when asking fails). */
export async function recordingMeetingId(): Promise<string | null> {
  try {
    return await NativeBridge.currentSessionMeetingId();
  } catch {
    return null;
  }
}

export async function conflictWith(activeId: string, picks: PickList): Promise<Conflict> {
  let meeting = null;
  try {
    meeting = await useMeetingStore.getState().getMeeting(activeId);
  } catch {
    meeting = null;
  }
  return { activeId, activeTitle: conflictTitle(meeting), picks };
}

/**
 * Stops the running recording (within the same 8 s as the live page's stop) and completes
 * its meeting with its whole duration: what earlier runs stored plus this one. It is the
 * meeting's one End: an End already under way is joined (and only a capture it left
 * running is stopped here), and the stop's seconds are kept until a write stores them.
 * A stop that fails throws; a finalize that fails marks the meeting "failed" with its
 * seconds and says so, and the new recording may start (the capture is free). A stored
 * duration that cannot be read is said the same way, and nothing is written over it.
 */
export async function stopConflictingRecording(conflict: Conflict): Promise<void> {
  const meetingId = conflict.activeId;
  const running = endUnderWay(meetingId);
  if (running) {
    await running;
    if ((await recordingMeetingId()) !== meetingId) return;
  }
  await oneEndPerMeeting(meetingId, () => stopAndComplete(meetingId));
}

async function stopAndComplete(meetingId: string): Promise<void> {
  const before = await readDurationBeforeEnd(meetingId);
  await withTimeout(trackStop(meetingId, NativeBridge.stopRecording()), STOP_LIMIT_MS, "stopRecording");
  try {
    await completeWithWholeDuration(meetingId, before);
  } catch (error) {
    await markFailedWhereDurationKnown(meetingId, before);
    Toasts.error("Couldn't finalize meeting", errorMessage(error));
  } finally {
    endSavingAfterDrain(meetingId);
  }
}
