// What the permissions step shows and decides per platform. The shell names the platform
// "macos", "windows" or "linux"; outside the shell there is none and nothing needs asking.
import type { MicPermission } from "../../native";

export type PermissionKey = "mic" | "system" | "notifications";

export interface PermissionRow {
  key: PermissionKey;
  label: string;
  required: boolean;
  description: string;
}

export function permissionRows(platform: string | null): PermissionRow[] {
  const systemDescription =
    platform === "macos"
      ? "Captured with your microphone — no separate permission"
      : platform === "windows"
        ? "WASAPI loopback — auto-granted on Windows"
        : "Captures the speakers' output";
  return [
    { key: "mic", label: "Microphone", required: true, description: "Record your side of conversations" },
    { key: "system", label: "System audio (other side of call)", required: true, description: systemDescription },
    {
      key: "notifications",
      label: "Desktop notifications",
      required: false,
      description: "Meeting reminders, summaries ready, urgent tasks",
    },
  ];
}

export const MIC_DENIED_MESSAGE =
  "Microphone access denied. Open System Settings → Privacy & Security → Microphone, enable Velmor, then click Grant again.";
export const MIC_DENIED_WINDOWS_MESSAGE =
  "Microphone access is blocked. Open Settings → Privacy & security → Microphone, turn on \"Let desktop apps access your microphone\", then click Grant again.";
export const MIC_UNCONFIRMED_MESSAGE = "Couldn't confirm microphone access — click Grant to try again.";
export const SYSTEM_AUDIO_NEEDS_MIC_MESSAGE =
  "Grant the microphone above first — system audio is captured with the same permission, no separate prompt.";

export interface MicOutcome {
  micGranted: boolean;
  /** On macOS the system audio comes with the microphone. */
  systemGranted: boolean;
  showSettings: boolean;
  message: string | null;
}

/** What the microphone's answer means for the rows. */
export function micOutcome(answer: MicPermission, platform: string | null): MicOutcome {
  if (answer === "authorized") {
    return { micGranted: true, systemGranted: platform === "macos", showSettings: false, message: null };
  }
  if (answer === "denied" || answer === "restricted") {
    const message = platform === "windows" ? MIC_DENIED_WINDOWS_MESSAGE : MIC_DENIED_MESSAGE;
    return { micGranted: false, systemGranted: false, showSettings: true, message };
  }
  return { micGranted: false, systemGranted: false, showSettings: false, message: MIC_UNCONFIRMED_MESSAGE };
}

/** Granting system audio: only macOS ties it to the microphone; elsewhere it needs nothing. */
export function systemAudioOutcome(platform: string | null, micGranted: boolean): { granted: boolean; message: string | null } {
  if (platform !== "macos" || micGranted) return { granted: true, message: null };
  return { granted: false, message: SYSTEM_AUDIO_NEEDS_MIC_MESSAGE };
}
