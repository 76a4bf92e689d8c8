import { Send } from "lucide-react";
import { useEffect, useMemo, useState, type FormEvent } from "react";
import { Badge, Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input } from "../../../ui";
import { askStream } from "../../assist";
import { useAssistantChat, type AssistantStreamFn } from "../chat";
import { streamMeetingAssistant } from "../streamMeetingAssistant";
import { AssistantMessageList } from "./AssistantMessageList";

export type AskScope = "meeting" | "account" | "everything";

const SCOPES: Record<AskScope, { button: string; badge: string; hint: string; placeholder: string }> = {
  meeting: {
    button: "This meeting",
    badge: "This meeting only",
    hint: "Grounded in this meeting's transcript + summary.",
    placeholder: "Ask about this meeting…",
  },
  account: {
    button: "This account",
    badge: "This account",
    hint: "Grounded in everything you've discussed with this account.",
    placeholder: "Ask about this account…",
  },
  everything: {
    button: "Everything",
    badge: "All meetings",
    hint: "Grounded in your entire meeting history.",
    placeholder: "Ask across all your meetings…",
  },
};

export const MEETING_STARTERS = [
  "What were the main decisions?",
  "Any action items I should follow up on?",
  "Flag anything I missed",
  "Summarize this in three bullets",
];

/** How a question about a meeting is answered: by the meeting assistant, or the history. */
export function meetingAskStream(meetingId: string, scope: AskScope): AssistantStreamFn {
  if (scope === "meeting") return (_question, messages, handlers) => streamMeetingAssistant(meetingId, messages, handlers);
  // The history endpoint's sources are meetings, not web pages: this chat shows none.
  return (question, messages, { onSources: _webSources, ...handlers }) =>
    askStream(question, messages.slice(0, -1), handlers, { scope, meetingId });
}

export function StarterQuestions({ onAsk }: { onAsk: (text: string) => void }) {
  return (
    <div className="flex flex-col gap-1.5">
      {MEETING_STARTERS.map((text) => (
        <Button key={text} variant="outline" size="sm" className="justify-start" onClick={() => onAsk(text)}>
          {text}
        </Button>
      ))}
    </div>
  );
}

export function MeetingAskDrawer({
  open,
  onOpenChange,
  meetingId,
  meetingTitle,
  initialScope = "meeting",
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  meetingId: string;
  meetingTitle: string;
  initialScope?: AskScope;
}) {
  const [scope, setScope] = useState<AskScope>(initialScope);
  const stream = useMemo(() => meetingAskStream(meetingId, scope), [meetingId, scope]);
  const chat = useAssistantChat(stream);
  const [input, setInput] = useState("");
  const streaming = chat.messages.some((message) => message.streaming);
  const { abort } = chat;

  useEffect(() => {
    if (open) setScope(initialScope);
  }, [open, initialScope]);
  useEffect(() => {
    if (!open) abort();
  }, [open, abort]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!input.trim()) return;
    chat.ask(input);
    setInput("");
  };
  const shown = SCOPES[scope];

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent side="right" className="flex flex-col gap-4">
        <DialogHeader>
          <DialogTitle>Ask about this meeting</DialogTitle>
          <DialogDescription>Scoped to: {meetingTitle}</DialogDescription>
        </DialogHeader>
        <div className="flex gap-1.5">
          {(Object.keys(SCOPES) as AskScope[]).map((key) => (
            <Button key={key} size="sm" variant={key === scope ? "secondary" : "ghost"} disabled={streaming} onClick={() => setScope(key)}>
              {SCOPES[key].button}
            </Button>
          ))}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto">
          {chat.messages.length === 0 ? (
            <div className="flex flex-col gap-3">
              <Badge variant="accent" className="self-start">
                {shown.badge}
              </Badge>
              <p className="text-sm text-muted">{shown.hint}</p>
              <StarterQuestions onAsk={chat.ask} />
            </div>
          ) : (
            <AssistantMessageList messages={chat.messages} />
          )}
        </div>
        <form className="flex gap-2" onSubmit={submit}>
          <Input value={input} placeholder={shown.placeholder} onChange={(event) => setInput(event.target.value)} />
          <Button type="submit" size="icon" disabled={!input.trim() || chat.busy} aria-label="Send">
            <Send className="h-4 w-4" />
          </Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}
