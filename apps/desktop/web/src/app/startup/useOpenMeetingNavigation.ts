import { useEffect } from "react";
import { useNavigate } from "react-router";
import { z } from "../../lib/zod";
import { listen } from "../../native/bridge";

const meetingId = z.string().min(1);

/** "open_meeting" from the recording pill: show that meeting in this window. */
export function useOpenMeetingNavigation(): void {
  const navigate = useNavigate();
  useEffect(
    () =>
      listen<unknown>("open_meeting", (payload) => {
        const id = meetingId.safeParse(payload);
        if (id.success) void navigate(`/meeting/${id.data}`);
      }),
    [navigate],
  );
}
