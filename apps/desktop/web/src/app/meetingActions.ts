// "meeting_action" from the meeting banner, which the native side hands to the main window:
// open the meeting's link and/or start recording it. Listened to from the start, signed in
// or not; the recording area loads only when an action asks for a recording.
import { onNativeEvent } from "../native";
import type { StartupWork } from "./lifecycle";

export const meetingActionWork: StartupWork = {
  start: () =>
    onNativeEvent("meeting_action", ({ action, title, meetingUrl }) => {
      if ((action === "join" || action === "join_record") && meetingUrl) {
        // The user asked to join: a link that cannot be opened is shown, not only logged.
        import("../features/calendar")
          .then(({ openMeetingLink }) => openMeetingLink(meetingUrl))
          .catch((error: unknown) => console.error("meeting link not opened", error));
      }
      if (action === "record" || action === "join_record") {
        import("../features/recording")
          .then(({ useNewRecordingStore }) => useNewRecordingStore.getState().quickStart(title || null))
          .catch((error: unknown) => console.error("recording not started from the banner", error));
      }
    }),
};
