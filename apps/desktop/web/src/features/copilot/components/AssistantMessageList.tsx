import { useEffect, useRef } from "react";
import type { ChatMessage } from "../chat";

export function AssistantMessageList({ messages, pendingLabel = "Reading the transcript…" }: { messages: ChatMessage[]; pendingLabel?: string }) {
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [messages]);
  return (
    <div className="flex flex-col gap-3">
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
      <div ref={end} />
    </div>
  );
}
