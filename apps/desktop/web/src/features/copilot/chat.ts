// Chats with a streamed assistant: the meeting's live chat (a new question replaces the
// answer still streaming) and the general form used by the ask drawers (one at a time).
import { useCallback, useEffect, useRef, useState } from "react";
import { Toasts } from "../../stores/toastStore";
import { historyOf, type AssistantStreamHandlers, type HistoryMessage, type StreamHandle, type WebSource } from "../assist";
import { streamMeetingAssistant } from "./streamMeetingAssistant";

export interface ChatMessage {
  role: "user" | "assistant";
  text: string;
  streaming?: boolean;
  searching?: boolean;
  sources?: WebSource[];
  error?: string;
}

/** A stream function: the question, the conversation ending with it, and the handlers. */
export type AssistantStreamFn = (question: string, messages: HistoryMessage[], handlers: AssistantStreamHandlers) => StreamHandle;

type SetMessages = (change: (messages: ChatMessage[]) => ChatMessage[]) => void;

/** Handlers that change the last message, and only while it is the answer streaming. */
function answerHandlers(setMessages: SetMessages, finished: (error?: Error) => void): AssistantStreamHandlers {
  const update = (change: (message: ChatMessage) => Partial<ChatMessage>) =>
    setMessages((messages) => {
      const last = messages.at(-1);
      if (!last || last.role !== "assistant" || !last.streaming) return messages;
      return [...messages.slice(0, -1), { ...last, ...change(last) }];
    });
  return {
    onDelta: (text) => update((message) => ({ text: message.text + text, searching: false })),
    onSearchState: (active) => update(() => ({ searching: active })),
    onSources: (sources) => update(() => ({ sources, searching: false })),
    onNavigate: () => {},
    onDone: () => {
      update(() => ({ streaming: false, searching: false }));
      finished();
    },
    onError: (error) => {
      update(() => ({ streaming: false, searching: false, error: error.message }));
      finished(error);
    },
  };
}

/**
 * Ends every answer still streaming: an answer that was replaced or aborted gets no more
 * events, and left "streaming" it would keep the controls that wait for it disabled and
 * stay out of the history for good.
 */
export function endStreaming(messages: ChatMessage[]): ChatMessage[] {
  if (!messages.some((message) => message.streaming)) return messages;
  return messages.map((message) => (message.streaming ? { ...message, streaming: false, searching: false } : message));
}

/** Starts a question: the history, the two new messages, and the stream. */
function startQuestion(question: string, messages: ChatMessage[], setMessages: SetMessages, stream: AssistantStreamFn, finished: (error?: Error) => void): StreamHandle {
  const history = historyOf(messages);
  setMessages((current) => [...current, { role: "user", text: question }, { role: "assistant", text: "", streaming: true }]);
  return stream(question, [...history, { role: "user", content: question }], answerHandlers(setMessages, finished));
}

/** The live chat about one meeting. */
export function useMeetingChat(meetingId: string | null | undefined, stream: AssistantStreamFn = meetingStream(meetingId)) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [input, setInput] = useState("");
  const running = useRef<StreamHandle | null>(null);
  const latest = useRef(messages);
  latest.current = messages;

  useEffect(() => () => running.current?.abort(), []);

  const ask = useCallback(
    (text?: string) => {
      const question = (text ?? input).trim();
      if (!question || !meetingId) return;
      running.current?.abort();
      setMessages(endStreaming);
      setInput("");
      running.current = startQuestion(question, latest.current, setMessages, stream, (error) => {
        if (error) Toasts.warning("Assistant interrupted", error.message);
      });
    },
    [input, meetingId, stream],
  );

  return { messages, input, setInput, ask };
}

function meetingStream(meetingId: string | null | undefined): AssistantStreamFn {
  return (_question, messages, handlers) => streamMeetingAssistant(meetingId ?? "", messages, handlers);
}

/** A chat that answers one question at a time through `stream`. */
export function useAssistantChat(stream: AssistantStreamFn) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [busy, setBusy] = useState(false);
  const running = useRef<StreamHandle | null>(null);
  // Which question is current; an answer ending after an abort belongs to an older one.
  const question = useRef(0);
  const latest = useRef({ messages, busy });
  latest.current = { messages, busy };

  useEffect(() => () => running.current?.abort(), []);

  const abort = useCallback(() => {
    question.current += 1;
    running.current?.abort();
    running.current = null;
    latest.current.busy = false;
    setBusy(false);
    setMessages(endStreaming);
  }, []);

  const ask = useCallback(
    (text: string) => {
      const trimmed = text.trim();
      if (!trimmed || latest.current.busy) return;
      running.current?.abort();
      const mine = ++question.current;
      latest.current.busy = true;
      setBusy(true);
      running.current = startQuestion(trimmed, latest.current.messages, setMessages, stream, () => {
        if (mine !== question.current) return;
        running.current = null;
        latest.current.busy = false;
        setBusy(false);
      });
    },
    [stream],
  );

  const reset = useCallback(() => {
    abort();
    setMessages([]);
  }, [abort]);

  return { messages, busy, ask, abort, reset };
}
