// The main window's background jobs around meetings.
export { startReminderScan, takePendingMeetingNav } from "./reminderScan";
export { startMicOnWatch, resumeMicOnPrompt } from "./micOnPrompt";
export { probeHardwareOnce, backfillEmbeddingsOnce } from "./backgroundJobs";
export { reminderUserWork, reminderStartup } from "./reminderLifecycle";
