import { useEffect, useRef } from "react";
import type { ChatMessage } from "../chat";

/**
 * The messages, in the scrolling box their host puts them in. Each new piece of an answer
 * scrolls that box to its end, and only that box: the page around it (the review page's ask
 * box sits in the middle of it) stays where the user put it.
 */
export function AssistantMessageList({ messages, pendingLabel = "Reading the transcript…" }: { messages: ChatMessage[]; pendingLabel?: string }) {
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const box = list.current?.parentElement;
    box?.scrollTo?.({ top: box.scrollHeight, behavior: "smooth" });
  }, [messages]);
  return (
    <div ref={list} className="flex flex-col gap-3">
      {messages.map((message, index) =>
        message.role === "user" ? (
          <div key={index} className="ml-auto max-w-[85%] rounded-lg bg-accent/20 px-3 py-2 text-sm whitespace-pre-wrap">
            {message.text}
          </div>
        ) : (
          <div key={index} className="max-w-[95%] text-sm" data-testid="chat-answer">
            {message.error ? (
              <p className="text-danger">Couldn't answer: {message.error}</p>
            ) : message.streaming && !message.text ? (
              <p className="text-muted">{pendingLabel}</p>
            ) : (
              <p className="whitespace-pre-wrap">{message.text}</p>
            )}
          </div>
        ),
      )}
    </div>
  );
}
