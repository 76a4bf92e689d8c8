// What the launcher does: create the meeting (linking picked documents), or, while the
// native side records another meeting, let the user go there or stop it first.
import { BackendClient } from "../../../backend/client";
import { errorMessage } from "../../../backend/errors";
import { withTimeout } from "../../../lib/withTimeout";
import { NativeBridge } from "../../../native";
import { Toasts } from "../../../stores/toastStore";
import { useMeetingStore } from "../../meetings";
import { STOP_LIMIT_MS } from "../liveRecording";
import { finalizeRecording } from "../recordingBackend";
import { meetingCreatedHere } from "../recordingController";
import { endSavingAfterDrain, isSaving, settleInserts, storedRowCount } from "../transcriptRecorder";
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
 * its meeting with its whole duration: what earlier runs stored plus this one.
 */
export async function stopConflictingRecording(conflict: Conflict): Promise<void> {
  const store = useMeetingStore.getState();
  const before = (await store.getMeeting(conflict.activeId))?.duration_seconds ?? 0;
  const stopped = await withTimeout(NativeBridge.stopRecording(), STOP_LIMIT_MS, "stopRecording");
  if (isSaving(conflict.activeId)) await settleInserts(conflict.activeId);
  const result = await finalizeRecording({
    meetingId: conflict.activeId,
    liveChunksInserted: storedRowCount(conflict.activeId),
    durationSeconds: before + stopped.duration_seconds,
  });
  endSavingAfterDrain(conflict.activeId);
  store.upsertMeeting(result.meeting);
}
