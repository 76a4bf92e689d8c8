import { Send } from "lucide-react";
import type { FormEvent } from "react";
import { Button, Input } from "../../../ui";
import { useMeetingChat } from "../chat";
import { useCohostClaim, useCohostOwnedElsewhere, useMeetingCohost, type CohostEnvironment } from "../useMeetingCohost";
import { ChatBubble } from "./ChatBubble";
import { CopilotPanel } from "./CopilotPanel";

interface LiveAssistantProps {
  meetingId: string | null;
  recording: boolean;
  finalCount: number;
  /** Which window hosts it: the main window's live page, or the co-pilot pop-out. */
  host: "main" | "popout";
  environment?: CohostEnvironment;
}

/**
 * The live co-pilot and chat of a recording. The pop-out owns the co-host while it records;
 * the live page polls only while no other window owns it, and mirrors the owner otherwise.
 */
export function LiveAssistant({ meetingId, recording, finalCount, host, environment }: LiveAssistantProps) {
  const isPopout = host === "popout";
  useCohostClaim(meetingId, isPopout && recording, environment);
  const ownedElsewhere = useCohostOwnedElsewhere(meetingId, !isPopout && recording, environment);
  const mode = !recording ? "off" : !isPopout && ownedElsewhere ? "mirror" : "own";
  const { copilot, busy } = useMeetingCohost({ meetingId, mode, transcriptCount: finalCount }, environment);
  const chat = useMeetingChat(meetingId);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    chat.ask();
  };

  return (
    <div className="flex h-full flex-col gap-3" data-cohost-mode={mode}>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <CopilotPanel copilot={copilot} busy={busy} recording={recording} hasChat={chat.messages.length > 0} onAsk={chat.ask} />
        {chat.messages.length > 0 && (
          <div className="mt-3 flex flex-col gap-3">
            {chat.messages.map((message, index) => (
              <ChatBubble key={index} message={message} />
            ))}
          </div>
        )}
      </div>
      <form className="flex gap-2" onSubmit={submit}>
        <Input
          value={chat.input}
          disabled={!meetingId}
          placeholder="Ask about the conversation…"
          onChange={(event) => chat.setInput(event.target.value)}
        />
        <Button type="submit" size="icon" disabled={!chat.input.trim() || !meetingId} aria-label="Send">
          <Send className="h-4 w-4" />
        </Button>
      </form>
    </div>
  );
}
