import {
  MEETING_ASSISTANT_EVENT_TYPES,
  streamFunction,
  type AssistantStreamHandlers,
  type HistoryMessage,
  type StreamHandle,
} from "../assist";

/** Streams the meeting assistant's answer to the conversation so far (the question last). */
export function streamMeetingAssistant(
  meetingId: string,
  messages: HistoryMessage[],
  callbacks: AssistantStreamHandlers,
): StreamHandle {
  return streamFunction(
    "meeting-assistant",
    { meeting_id: meetingId, messages },
    callbacks,
    MEETING_ASSISTANT_EVENT_TYPES,
  );
}
