// When the main window's background jobs around meetings run.
import type { NavigateFunction } from "react-router";
import { backfillEmbeddingsOnce, probeHardwareOnce } from "./backgroundJobs";
import { resumeMicOnPrompt, startMicOnWatch } from "./micOnPrompt";
import { scanForAdmittedUser, startReminderScan, takePendingMeetingNav } from "./reminderScan";

/**
 * For every signed-in user past the account's gates: a reminder scan at once, the hardware
 * probe when stale, and the embeddings backfill.
 */
export const reminderUserWork = {
  start: (userId: string) => {
    let current = true;
    scanForAdmittedUser();
    void probeHardwareOnce(userId, () => current);
    void backfillEmbeddingsOnce(userId, () => current);
    return () => {
      current = false;
    };
  },
};

/**
 * Once per page load: the reminder scan and the mic-on watch; at start and on every focus,
 * the meeting a reminder asked to open, then a pending mic-on prompt.
 */
export const reminderStartup = {
  start: ({ navigate }: { navigate: NavigateFunction }) => {
    startReminderScan();
    startMicOnWatch();
    const onFocus = () => {
      const meetingId = takePendingMeetingNav();
      if (meetingId) void navigate(`/meeting/${meetingId}`);
      void resumeMicOnPrompt();
    };
    onFocus();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  },
};
