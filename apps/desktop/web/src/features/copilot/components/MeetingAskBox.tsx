import { Send } from "lucide-react";
import { useMemo, useState, type FormEvent } from "react";
import { Button, Input } from "../../../ui";
import { useAssistantChat } from "../chat";
import { AssistantMessageList } from "./AssistantMessageList";
import { meetingAskStream, StarterQuestions } from "./MeetingAskDrawer";

/** Asking about a finished meeting, inline on its page. */
export function MeetingAskBox({ meetingId, onBroaden }: { meetingId: string; onBroaden?: () => void }) {
  const stream = useMemo(() => meetingAskStream(meetingId, "meeting"), [meetingId]);
  const chat = useAssistantChat(stream);
  const [input, setInput] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!input.trim()) return;
    chat.ask(input);
    setInput("");
  };
  return (
    <div className="flex flex-col gap-3">
      {chat.messages.length === 0 ? (
        <>
          <StarterQuestions onAsk={chat.ask} />
          {onBroaden && (
            <button type="button" className="self-start text-xs text-accent hover:underline" onClick={onBroaden}>
              Ask across account or all meetings →
            </button>
          )}
        </>
      ) : (
        <div className="max-h-80 overflow-y-auto">
          <AssistantMessageList messages={chat.messages} />
        </div>
      )}
      <form className="flex gap-2" onSubmit={submit}>
        <Input value={input} placeholder="Ask anything about this meeting…" onChange={(event) => setInput(event.target.value)} />
        <Button type="submit" size="icon" disabled={!input.trim() || chat.busy} aria-label="Send">
          <Send className="h-4 w-4" />
        </Button>
      </form>
    </div>
  );
}
