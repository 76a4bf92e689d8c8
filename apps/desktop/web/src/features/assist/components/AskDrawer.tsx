import { Send } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Spinner, Tooltip } from "../../../ui";
import { useAskDrawerHost, useAskDrawerStore, type AskMessage } from "../askDrawerStore";
import { askSuggestions } from "../askSuggestions";
import { assistConnections, useAssistConnections } from "../connections";
import type { MeetingSource } from "../schemas";
import { ActionReviewPanel, useActionsRunning } from "./ActionReviewPanel";

function EmptyDrawer({ onAsk, busy }: { onAsk: (text: string) => void; busy: boolean }) {
  const tools = useAssistConnections((state) => state.connectedTools);
  const account = useAssistConnections((state) => state.firstAccountName);
  const setOpen = useAskDrawerStore((state) => state.setOpen);
  const navigate = useNavigate();
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-muted">Try asking — or tell Velmor to do something</p>
      <div className="flex flex-col gap-2">
        {askSuggestions(tools.connectors, account).map((suggestion) => (
          <Button key={suggestion} variant="outline" size="sm" className="justify-start text-left" disabled={busy} onClick={() => onAsk(suggestion)}>
            {suggestion}
          </Button>
        ))}
      </div>
      {tools.loaded && tools.connectors.length === 0 && (
        <Button
          variant="ghost"
          size="sm"
          className="justify-start"
          onClick={() => {
            setOpen(false);
            navigate("/settings");
          }}
        >
          Connect HubSpot, Slack, or your calendar →
        </Button>
      )}
      <p className="text-xs text-muted">
        <span className="font-medium">Privacy:</span> Everything lives in your encrypted workspace.
      </p>
    </div>
  );
}

function SourceChips({ sources }: { sources: MeetingSource[] }) {
  const setOpen = useAskDrawerStore((state) => state.setOpen);
  const navigate = useNavigate();
  return (
    <div className="mt-2">
      <p className="text-xs font-medium text-muted">Sources</p>
      <div className="mt-1 flex flex-wrap gap-1.5">
        {sources.map((source) => (
          <Tooltip key={source.id} content={source.date ? `${source.title} · ${source.date}` : source.title}>
            <button
              type="button"
              className="max-w-48 truncate rounded-full border border-border px-2 py-0.5 text-xs hover:bg-surface"
              onClick={() => {
                setOpen(false);
                navigate(`/meeting/${encodeURIComponent(source.id)}`);
              }}
            >
              {source.title}
            </button>
          </Tooltip>
        ))}
      </div>
    </div>
  );
}

function Message({ message }: { message: AskMessage }) {
  if (message.role === "user") {
    return <div className="ml-auto max-w-[85%] rounded-lg bg-accent/20 px-3 py-2 text-sm whitespace-pre-wrap">{message.text}</div>;
  }
  return (
    <div className="max-w-[95%] text-sm" data-testid="ask-answer">
      {message.error ? (
        <p className="text-danger">Couldn't answer: {message.error}</p>
      ) : message.streaming && !message.text ? (
        <p className="flex items-center gap-2 text-muted">
          <Spinner className="h-3 w-3" /> Thinking…
        </p>
      ) : (
        <p className="whitespace-pre-wrap">
          {message.text}
          {message.streaming && <span className="ml-0.5 animate-pulse">▍</span>}
        </p>
      )}
      {message.sources && message.sources.length > 0 && <SourceChips sources={message.sources} />}
      {message.actionsReview !== undefined && <ActionReviewPanel reviewId={message.actionsReview} />}
    </div>
  );
}

/** "Ask Velmor": a sheet from the right with the conversation and its proposed actions. */
export function AskDrawer() {
  useAskDrawerHost();
  const { open, setOpen, messages, busy: answering, send } = useAskDrawerStore();
  // While confirmed actions run, a new question waits: its answer's review would come in
  // while the user cannot yet see what the running ones did.
  const busy = useActionsRunning() || answering;
  const [input, setInput] = useState("");
  const end = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (open) assistConnections().loadIntegrations();
  }, [open]);
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [messages]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!input.trim() || busy) return;
    send(input.trim());
    setInput("");
  };

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent side="right" className="flex flex-col gap-4">
        <DialogHeader>
          <DialogTitle>Ask Velmor</DialogTitle>
          <DialogDescription>Your meetings, people, and the tools you've connected</DialogDescription>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-y-auto">
          {messages.length === 0 ? (
            <EmptyDrawer onAsk={send} busy={busy} />
          ) : (
            <div className="flex flex-col gap-3">
              {messages.map((message, index) => (
                <Message key={index} message={message} />
              ))}
              <div ref={end} />
            </div>
          )}
        </div>
        <form className="flex gap-2" onSubmit={submit}>
          <Input
            autoFocus
            value={input}
            disabled={busy}
            placeholder="Ask anything, or tell Velmor to do something…"
            onChange={(event) => setInput(event.target.value)}
          />
          <Button type="submit" size="icon" disabled={busy || !input.trim()} aria-label="Send">
            <Send className="h-4 w-4" />
          </Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}
