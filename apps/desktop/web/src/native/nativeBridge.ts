// `NativeBridge`: the typed native commands of the application. Each function asks
// `isDesktopShell` first and answers its harmless fallback in a plain browser; inside the
// shell a command's error string becomes the rejection's message.
import { z } from "../lib/zod";
import { isDesktopShell, type Unlisten } from "./bridge";
import { invokeChecked as command } from "./checked";
import {
  onNativeEvent,
  type EventPayload,
  type TranscriptEvent,
  type TranscriptMetadata,
} from "./events";
import { openSettingsPage, osPlatform } from "./plugins";

export type MicPermission = "authorized" | "denied" | "restricted" | "unknown";

const recordingStartedSchema = z.object({
  sample_rate: z.number(),
  channels: z.number(),
  started_at_unix_ms: z.number(),
  system_audio: z.boolean(),
});
export type RecordingStarted = z.output<typeof recordingStartedSchema>;

const stopRecordingResultSchema = z.object({ duration_seconds: z.number(), channels: z.number() });
export type StopRecordingResult = z.output<typeof stopRecordingResultSchema>;

const hardwareProbeSchema = z.object({
  os: z.string(),
  arch: z.string(),
  compute_score: z.number(),
  whisper_realtime_estimate: z.number(),
  probed_at_unix_ms: z.number(),
  probe_version: z.number(),
});
export type HardwareProbe = z.output<typeof hardwareProbeSchema>;

const oauthFlowInfoSchema = z.object({ provider: z.string(), redirect_uri: z.string(), state: z.string() });
export type OAuthFlowInfo = z.output<typeof oauthFlowInfoSchema>;

export type MeetingAction = "join" | "record" | "join_record";

export interface MeetingBannerRequest {
  meetingId: string;
  title: string;
  minutesUntil: number;
  meetingUrl?: string | null;
  variant?: string | null;
  source?: string | null;
}

export interface TranscriptHandlers {
  onResult: (event: TranscriptEvent) => void;
  onError?: (event: EventPayload<"transcript_error">) => void;
  onConnected?: (event: EventPayload<"transcript_connected">) => void;
  onReconnecting?: (event: EventPayload<"transcript_reconnecting">) => void;
  onMetadata?: (event: TranscriptMetadata) => void;
}

export const AUDIO_CAPTURE_NEEDS_DESKTOP = "Audio capture requires the desktop app.";

const recordingOwnerSchema = z
  .object({ meeting_id: z.string(), user_id: z.string().nullish() })
  .nullish()
  .transform((owner) => (owner ? { meetingId: owner.meeting_id, userId: owner.user_id ?? null } : null));

export interface RecordingOwner {
  meetingId: string;
  userId: string | null;
}

const nothing = z.unknown().transform((): void => undefined);

/** Window commands: outside the shell there is no such window, so there is nothing to do. */
function windowCommand(name: string, args?: Record<string, unknown>): Promise<void> {
  if (!isDesktopShell()) return Promise.resolve();
  return command(name, nothing, args);
}

export const NativeBridge = {
  /** The microphone permission; "unknown" when the question itself fails. */
  async probeMic(): Promise<MicPermission> {
    if (!isDesktopShell()) return "authorized";
    try {
      return await command("probe_mic", z.enum(["authorized", "denied", "restricted"]));
    } catch {
      return "unknown";
    }
  },

  /** Opens the system's microphone privacy settings; failures are ignored. */
  async openMicPrivacySettings(): Promise<void> {
    if (!isDesktopShell()) return;
    try {
      const url =
        (await osPlatform()) === "windows"
          ? "ms-settings:privacy-microphone"
          : "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
      await openSettingsPage(url);
    } catch {
      // nothing more to offer than the toast the caller showed
    }
  },

  async startRecording(
    meetingId: string,
    key: string,
    keywords?: string[] | null,
    privacyMode?: boolean,
    aecEnabled?: boolean,
    userId?: string | null,
  ): Promise<RecordingStarted> {
    if (!isDesktopShell()) {
      throw new Error(`${AUDIO_CAPTURE_NEEDS_DESKTOP} Start it with \`make run\` to record.`);
    }
    return command("start_recording", recordingStartedSchema, {
      meetingId,
      deepgramToken: key,
      keywords: keywords && keywords.length > 0 ? keywords : null,
      privacyMode: privacyMode ?? false,
      aecEnabled: aecEnabled ?? true,
      userId: userId ?? null,
    });
  },

  async stopRecording(): Promise<StopRecordingResult> {
    if (!isDesktopShell()) throw new Error(AUDIO_CAPTURE_NEEDS_DESKTOP);
    return command("stop_recording", stopRecordingResultSchema);
  },

  /** The current input level, 0 to 1. */
  async getAudioLevel(): Promise<number> {
    if (!isDesktopShell()) return 0;
    return command("get_audio_level", z.number());
  },

  /** The meeting the native side records, or null. */
  async currentSessionMeetingId(): Promise<string | null> {
    if (!isDesktopShell()) return null;
    return command("current_session_meeting_id", z.string().nullish().transform((id) => id ?? null));
  },

  /**
   * The recording the native side runs and the user who started it (null when its start
   * named nobody), or null when nothing records.
   */
  async currentSessionOwner(): Promise<RecordingOwner | null> {
    if (!isDesktopShell()) return null;
    return command("current_session_owner", recordingOwnerSchema);
  },

  /** Listens to the six transcript events of one meeting; others' payloads are dropped. */
  listenTranscript(meetingId: string, handlers: TranscriptHandlers): Unlisten {
    if (!isDesktopShell()) return () => {};
    const forThisMeeting =
      <P extends { meeting_id: string }>(handler?: (payload: P) => void) =>
      (payload: P) => {
        if (handler && payload.meeting_id === meetingId) handler(payload);
      };
    const stops = [
      onNativeEvent("transcript_partial", forThisMeeting(handlers.onResult)),
      onNativeEvent("transcript_final", forThisMeeting(handlers.onResult)),
      onNativeEvent("transcript_error", forThisMeeting(handlers.onError)),
      onNativeEvent("transcript_connected", forThisMeeting(handlers.onConnected)),
      onNativeEvent("transcript_reconnecting", forThisMeeting(handlers.onReconnecting)),
      onNativeEvent("transcript_metadata", forThisMeeting(handlers.onMetadata)),
    ];
    return () => stops.forEach((stop) => stop());
  },

  showCopilotPopout: (meetingId: string) => windowCommand("show_copilot_popout", { meetingId }),
  hideCopilotPopout: () => windowCommand("hide_copilot_popout"),
  showMeetingBanner: (request: MeetingBannerRequest) =>
    windowCommand("show_meeting_banner", {
      meetingId: request.meetingId,
      title: request.title,
      minutesUntil: request.minutesUntil,
      ...(request.meetingUrl != null ? { meetingUrl: request.meetingUrl } : {}),
      ...(request.variant != null ? { variant: request.variant } : {}),
      ...(request.source != null ? { source: request.source } : {}),
    }),
  hideMeetingBanner: () => windowCommand("hide_meeting_banner"),
  focusMainAndOpenMeeting: (meetingId: string) => windowCommand("focus_main_and_open_meeting", { meetingId }),
  requestMeetingAction: (action: MeetingAction, title: string, meetingUrl?: string | null) =>
    windowCommand("request_meeting_action", {
      action,
      title,
      ...(meetingUrl != null ? { meetingUrl } : {}),
    }),

  /** About a second of work on the native side; null outside the shell. */
  async runHardwareProbe(): Promise<HardwareProbe | null> {
    if (!isDesktopShell()) return null;
    return command("run_hardware_probe", hardwareProbeSchema);
  },

  /** Starts the loopback receiver for a provider's OAuth return. */
  async startOauthFlow(provider: string): Promise<OAuthFlowInfo> {
    if (!isDesktopShell()) throw new Error("Connecting accounts requires the desktop app.");
    return command("start_oauth_flow", oauthFlowInfoSchema, { provider });
  },
};
