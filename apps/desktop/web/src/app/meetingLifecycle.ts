// The meetings' work for the signed-in user, in the main window.
import { useMeetingStore } from "../features/meetings";
import { forgetRecordings, resetTranscriptRecorder, resumeSavingTheRunningRecording } from "../features/recording";
import { previousUserWorkEnded } from "../stores/authStore";
import type { UserScopedWork } from "./lifecycle";

/**
 * The user's meetings are loaded at sign-in and forgotten at sign-out. A recording of this
 * user's that the native side runs when the page starts (it was reloaded) is saved again
 * from then on.
 */
export const meetingLifecycle: UserScopedWork = {
  clear: () => {
    useMeetingStore.getState().clear();
    resetTranscriptRecorder();
    forgetRecordings();
  },
  start: (userId) => {
    void useMeetingStore.getState().loadMeetings();
    // The previous user's recording is ended under their rules before this user's check
    // of a running recording would stop it unsaved.
    void previousUserWorkEnded().then(() => resumeSavingTheRunningRecording(userId));
  },
};
