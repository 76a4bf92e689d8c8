import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useAuthStore } from "../../stores/authStore";
import { backfillEmbeddingsOnce, probeHardwareOnce } from "./backgroundJobs";
import { resumeMicOnPrompt, startMicOnWatch } from "./micOnPrompt";
import { startReminderScan, takePendingMeetingNav } from "./reminderScan";

/** The main window's background jobs around meetings, and the meeting a reminder asked to open. */
export function useReminderJobs(): void {
  const navigate = useNavigate();
  const userId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    startReminderScan();
    startMicOnWatch();
  }, []);

  useEffect(() => {
    if (!userId) return;
    void probeHardwareOnce(userId);
    void backfillEmbeddingsOnce();
  }, [userId]);

  useEffect(() => {
    const onFocus = () => {
      const meetingId = takePendingMeetingNav();
      if (meetingId) void navigate(`/meeting/${meetingId}`);
      void resumeMicOnPrompt();
    };
    onFocus();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [navigate]);
}
