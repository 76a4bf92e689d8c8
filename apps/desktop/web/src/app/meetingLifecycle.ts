// The meetings' work for the signed-in user, in the main window.
import { useMeetingStore } from "../features/meetings";
import { resetTranscriptRecorder, resumeSavingTheRunningRecording } from "../features/recording";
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
  },
  start: (userId) => {
    void useMeetingStore.getState().loadMeetings();
    void resumeSavingTheRunningRecording(userId);
  },
};
