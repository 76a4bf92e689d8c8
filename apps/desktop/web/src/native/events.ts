// Every event that reaches the interface, with the shape of its payload. Payloads come from
// another process (the native side) or another window's copy of the interface, so each is
// checked here, once, before any page sees it; a malformed payload is logged and dropped.
import { z } from "../lib/zod";
import { emit, isDesktopShell, listen, type Unlisten } from "./bridge";

/** Events whose payload is null: only their arrival matters. */
const signal = z.unknown().transform((): null => null);
const meetingId = z.string();

export const transcriptEventSchema = z.object({
  meeting_id: meetingId,
  is_final: z.boolean(),
  transcript: z.string(),
  start_ms: z.number(),
  end_ms: z.number(),
  channel: z.number().int().min(0).optional(),
});
export type TranscriptEvent = z.output<typeof transcriptEventSchema>;

export const transcriptMetadataSchema = z.object({
  meeting_id: meetingId,
  request_id: z.string(),
  duration_seconds: z.number(),
  channels: z.number().int(),
});
export type TranscriptMetadata = z.output<typeof transcriptMetadataSchema>;

export const copilotStateSchema = z.object({
  suggestions: z.array(z.string()),
  actionItems: z.array(z.string()),
  decisions: z.array(z.string()),
  flags: z.array(z.string()),
});
export type CopilotState = z.output<typeof copilotStateSchema>;

/** The shell delivers one URL or a list of them; anything that is not a string is dropped. */
const deepLinkUrls = z
  .union([z.array(z.unknown()), z.string()])
  .transform((urls) => (Array.isArray(urls) ? urls : [urls]).filter((url): url is string => typeof url === "string"));

/** Events the native side sends to every window. */
export const nativeEventSchemas = {
  session_state: z.object({ active: z.boolean(), meeting_id: meetingId.nullable() }),
  audio_level: z.number(),
  prolonged_silence_detected: signal,
  system_audio_silent: signal,
  system_mic_on: signal,
  transcript_partial: transcriptEventSchema,
  transcript_final: transcriptEventSchema,
  transcript_metadata: transcriptMetadataSchema,
  transcript_connected: z.object({ meeting_id: meetingId }),
  transcript_reconnecting: z.object({ attempt: z.number(), max_attempts: z.number(), meeting_id: meetingId }),
  transcript_error: z.object({ meeting_id: meetingId, message: z.string() }),
  oauth_callback: z.object({
    provider: z.string(),
    state: z.string(),
    code: z.string().nullish(),
    error: z.string().nullish(),
    realm_id: z.string().nullish(),
  }),
  first_hide_to_tray: signal,
  native_panic: z.object({ location: z.string(), message: z.string() }),
  open_meeting: meetingId,
  meeting_action: z.object({ action: z.string(), meetingUrl: z.string().nullish(), title: z.string() }),
  "deep-link://new-url": deepLinkUrls,
  "updater://download-progress": z.discriminatedUnion("event", [
    z.object({ event: z.literal("Started"), data: z.object({ contentLength: z.number().nullish() }).default({}) }),
    z.object({ event: z.literal("Progress"), data: z.object({ chunkLength: z.number().nullish() }).default({}) }),
    z.object({ event: z.literal("Finished") }),
  ]),
} as const;

/** Events one window's interface sends to the others (and itself). */
export const interfaceEventSchemas = {
  cohost_ownership: z.object({ state: z.enum(["owned", "released"]), meetingId }),
  copilot_state: z.object({ meetingId, copilot: copilotStateSchema }),
} as const;

const eventSchemas = { ...nativeEventSchemas, ...interfaceEventSchemas };

export type EventName = keyof typeof eventSchemas;
export type InterfaceEventName = keyof typeof interfaceEventSchemas;
export type EventPayload<E extends EventName> = z.output<(typeof eventSchemas)[E]>;

/**
 * Calls `handler` with every well-formed payload of `event` until the returned function is
 * called. Outside the desktop shell no event ever arrives.
 */
export function onNativeEvent<E extends EventName>(event: E, handler: (payload: EventPayload<E>) => void): Unlisten {
  if (!isDesktopShell()) return () => {};
  const schema = eventSchemas[event];
  return listen<unknown>(event, (raw) => {
    const parsed = schema.safeParse(raw);
    if (!parsed.success) {
      console.warn(`native event ${event}: ignoring malformed payload`, raw);
      return;
    }
    handler(parsed.data as EventPayload<E>);
  });
}

/**
 * Sends an interface-to-interface event to every window, this one included. Outside the
 * shell it goes nowhere. Rejects when the shell could not send it.
 */
export async function emitInterfaceEvent<E extends InterfaceEventName>(
  event: E,
  payload: z.input<(typeof interfaceEventSchemas)[E]>,
): Promise<void> {
  if (!isDesktopShell()) return;
  await emit(event, interfaceEventSchemas[event].parse(payload));
}

export const DEEP_LINK_EVENT = "deep-link://new-url";

/** Calls `handler` with the URLs of every deep link the running program receives. */
export function onDeepLinks(handler: (urls: string[]) => void): Unlisten {
  return onNativeEvent(DEEP_LINK_EVENT, handler);
}
