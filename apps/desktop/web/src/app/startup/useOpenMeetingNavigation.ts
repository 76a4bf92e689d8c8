import { useEffect } from "react";
import { useNavigate } from "react-router";
import { onNativeEvent } from "../../native";

/** "open_meeting" from the recording pill: show that meeting in this window. */
export function useOpenMeetingNavigation(): void {
  const navigate = useNavigate();
  useEffect(
    () =>
      onNativeEvent("open_meeting", (meetingId) => {
        if (meetingId) void navigate(`/meeting/${meetingId}`);
      }),
    [navigate],
  );
}
