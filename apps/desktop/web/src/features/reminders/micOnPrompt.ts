// The mic-on prompt: when another application turns the microphone on, offer once per
// page load to record the conversation.
import { isDesktopShell, isNotificationPermissionGranted, NativeBridge, onNativeEvent, requestNotificationPermission, sendNotification } from "../../native";
import { useToastStore } from "../../stores/toastStore";

export const MIC_ON_PROMPT_VALID_MS = 2 * 60_000;

let watchStarted = false;
let promptRaised = false;
let pendingSince: number | null = null;

async function isRecording(): Promise<boolean> {
  try {
    return (await NativeBridge.currentSessionMeetingId()) !== null;
  } catch {
    return false;
  }
}

async function notifyMicOn(): Promise<void> {
  try {
    let granted = await isNotificationPermissionGranted();
    if (!granted) granted = (await requestNotificationPermission()) === "granted";
    if (granted) await sendNotification("Your mic just turned on", "Record this conversation with Velmor?");
  } catch {
    // the toast below is the prompt that matters
  }
}

export async function onSystemMicOn(): Promise<void> {
  if (promptRaised || (await isRecording())) return;
  promptRaised = true;
  pendingSince = Date.now();
  void notifyMicOn();
  if (document.hasFocus()) await showMicOnPrompt();
}

/** At start-up and on every focus: show a pending prompt while it is fresh, else drop it. */
export async function resumeMicOnPrompt(): Promise<void> {
  if (pendingSince === null) return;
  if (Date.now() - pendingSince <= MIC_ON_PROMPT_VALID_MS) await showMicOnPrompt();
  else pendingSince = null;
}

export async function showMicOnPrompt(): Promise<void> {
  if (pendingSince === null) return;
  pendingSince = null;
  if (await isRecording()) return;
  const toasts = useToastStore.getState();
  const id = toasts.push({
    variant: "info",
    title: "Mic is on — start recording?",
    description: "Velmor can capture and summarize this conversation.",
    duration: 0,
    action: {
      label: "Start recording",
      onClick: () => {
        useToastStore.getState().dismiss(id);
        // The recording area loads when asked for: the watch runs signed out too, from the start.
        import("../recording")
          .then(({ useNewRecordingStore }) => useNewRecordingStore.getState().quickStart())
          .catch((error: unknown) => console.error("recording not started from the mic-on prompt", error));
      },
    },
  });
}

/** Listens for the microphone turning on, once per page load, in the desktop shell only. */
export function startMicOnWatch(): void {
  if (watchStarted || !isDesktopShell()) return;
  watchStarted = true;
  onNativeEvent("system_mic_on", () => void onSystemMicOn());
}

/** Tests start each case from a fresh page load. */
export function resetMicOnPromptForTests(): void {
  promptRaised = false;
  pendingSince = null;
}
