// What a sign-out ends before the session does, in the main window: the user's recording
// work under way (waited for, within a limit), the running recording (asked first where
// the user can be asked, then saved and completed as End does), then the companion
// windows. Clearing the per-user stores follows with the session's end (the per-user
// lifecycle).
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

/**
 * How long a sign-out waits for the user's starts, pauses and Ends under way (an End's
 * stop, drain and finalize limits fit in it); past it the session ends all the same.
 */
export const SIGN_OUT_WAIT_LIMIT_MS = 45_000;

/** A time limit that settles after `ms`; `cancel` clears its timer. */
function timeLimit(ms: number): { reached: Promise<void>; cancel: () => void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const reached = new Promise<void>((resolve) => (timer = setTimeout(resolve, ms)));
  return { reached, cancel: () => clearTimeout(timer) };
}

/**
 * Ends the user's recording work: what is under way (a start, a pause, an End) settles
 * first, then a running recording is ended (asked first where `ask` allows). Answers
 * false when the user chose to stay signed in.
 */
async function endTheUsersRecording(userId: string, ask: boolean, limit: Promise<void>): Promise<boolean> {
  const recording = await import("../features/recording");
  // Work under way is bound to this user: what it leaves running is decided on once it is
  // over, or an End's writes (or a start's capture) would go on after the session ended.
  // Past the limit the session ends all the same, and a capture of the user's stops unsaved.
  const settled = () => recording.userWorkSettled(userId, limit);
  if (!(await settled())) {
    console.warn("the recording's work did not settle before the sign-out's limit");
    await recording.stopCaptureOfUser(userId);
    return true;
  }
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
  // Once more before the session ends: nothing of the user's may have begun meanwhile
  // (new starts are refused while the sign-out runs), and nothing runs on.
  if (!(await settled())) {
    await recording.stopCaptureOfUser(userId);
    return true;
  }
  // A capture of the meeting just ended runs on only when its stop failed: that was said.
  const stillRunning = await runningRecording();
  if (stillRunning && stillRunning.meetingId !== owner?.meetingId) await endRecording(stillRunning, userId);
  return true;
}

export const endTheUsersWork: SignOutPreparation = async ({ userId, ask }) => {
  const limit = timeLimit(SIGN_OUT_WAIT_LIMIT_MS);
  try {
    if (!(await endTheUsersRecording(userId, ask, limit.reached))) return false;
  } finally {
    limit.cancel();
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
