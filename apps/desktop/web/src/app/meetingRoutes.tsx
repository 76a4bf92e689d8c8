// The meeting routes and the main window's meeting work, composed from the meetings,
// recording and companion areas: the pages of one area fill the slots another offers.
import { CopilotPopoutPage } from "../features/companion";
import { MeetingDetailFallback, MeetingPage, MeetingsPage, useMeetingStore } from "../features/meetings";
import { LiveMeetingPage, resetTranscriptRecorder, useNewRecordingStore } from "../features/recording";
import { onNativeEvent, openWebLink } from "../native";
import type { StartupWork, UserScopedWork } from "./lifecycle";

export function MeetingRoute() {
  const quickStart = useNewRecordingStore((state) => state.quickStart);
  return (
    <MeetingPage
      live={() => <LiveMeetingPage />}
      detail={(meeting) => <MeetingDetailFallback meeting={meeting} />}
      startRecording={quickStart}
    />
  );
}

export function MeetingsRoute() {
  return <MeetingsPage />;
}

export function CopilotPopoutRoute() {
  return <CopilotPopoutPage />;
}

/** The user's meetings are loaded at sign-in and forgotten at sign-out. */
export const meetingLifecycle: UserScopedWork = {
  clear: () => {
    useMeetingStore.getState().clear();
    resetTranscriptRecorder();
  },
  start: () => {
    void useMeetingStore.getState().loadMeetings();
  },
};

/**
 * "meeting_action" from the meeting banner, which the native side hands to the main
 * window: open the meeting's link and/or start recording it.
 */
export const meetingActionWork: StartupWork = {
  start: () =>
    onNativeEvent("meeting_action", ({ action, title, meetingUrl }) => {
      if ((action === "join" || action === "join_record") && meetingUrl) {
        openWebLink(meetingUrl).catch((error: unknown) => console.warn("meeting link not opened", error));
      }
      if (action === "record" || action === "join_record") useNewRecordingStore.getState().quickStart(title || null);
    }),
};
