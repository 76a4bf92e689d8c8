// What a sign-out ends before the session does, in the main window: the user's running
// recording (asked first where the user can be asked, then saved and completed as End
// does), then the companion windows. Clearing the per-user stores follows with the
// session's end (the per-user lifecycle).
import { create } from "zustand";
import { errorMessage } from "../backend/errors";
import { NativeBridge, type RecordingOwner } from "../native";
import { setSignOutPreparation, useAuthStore, type SignOutPreparation } from "../stores/authStore";
import type { StartupWork } from "./lifecycle";

export type SignOutQuestionStage = "asking" | "ending";

interface SignOutQuestionState {
  /** Null while nothing is asked. */
  stage: SignOutQuestionStage | null;
  answer: (endAndSignOut: boolean) => void;
  /** How many places can show the question now; none: a sign-out cannot ask. */
  hosts: number;
}

export const useSignOutQuestion = create<SignOutQuestionState>(() => ({ stage: null, answer: () => {}, hosts: 0 }));

/**
 * Asks whether to end the recording and sign out. A session that ends while the question
 * is open (expired, ended elsewhere) answers it: nobody stays signed in to keep it running.
 */
function askToEndTheRecording(userId: string): Promise<boolean> {
  return new Promise((resolve) => {
    const stopWatching = useAuthStore.subscribe((state) => {
      if (state.user?.id === userId) return;
      stopWatching();
      resolve(true);
    });
    useSignOutQuestion.setState({
      stage: "asking",
      answer: (endAndSignOut) => {
        stopWatching();
        resolve(endAndSignOut || useAuthStore.getState().user?.id !== userId);
      },
    });
  });
}

async function runningRecording(): Promise<RecordingOwner | null> {
  try {
    return await NativeBridge.currentSessionOwner();
  } catch (error) {
    console.warn("reading the running recording at sign-out failed", errorMessage(error));
    return null;
  }
}

async function endRecording(owner: RecordingOwner, userId: string): Promise<void> {
  if (owner.userId === userId) {
    const recording = await import("../features/recording");
    await recording.endRecordingForSignOut(owner.meetingId);
    return;
  }
  // Not this user's: nothing of it is saved under this session, it just stops.
  try {
    await NativeBridge.stopRecording();
  } catch (error) {
    console.warn("stopping the recording at sign-out failed", errorMessage(error));
  }
}

export const endTheUsersWork: SignOutPreparation = async ({ userId, ask }) => {
  // A start still under way is bound to this user: what it leaves running is decided on
  // once it is over, or it would begin capturing after the session ended.
  await (await import("../features/recording")).startsSettled();
  const owner = await runningRecording();
  if (owner) {
    const canAsk = ask && useSignOutQuestion.getState().hosts > 0;
    if (canAsk && !(await askToEndTheRecording(userId))) {
      useSignOutQuestion.setState({ stage: null });
      return false;
    }
    if (canAsk) useSignOutQuestion.setState({ stage: "ending" });
    try {
      await endRecording(owner, userId);
    } finally {
      useSignOutQuestion.setState({ stage: null });
    }
  }
  // The pill follows the recording; the pop-out and a reminder banner are closed here.
  await Promise.allSettled([NativeBridge.hideCopilotPopout(), NativeBridge.hideMeetingBanner()]);
  return true;
};

export const signOutSequenceWork: StartupWork = {
  start: () => {
    setSignOutPreparation(endTheUsersWork);
  },
};
