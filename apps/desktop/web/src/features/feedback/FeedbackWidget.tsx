import { MessageSquare, Send, X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { mergeClasses } from "../../lib/mergeClasses";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { errorMessage } from "../../backend/errors";
import { Badge, Button, ReadFailure, Spinner } from "../../ui";
import { useMeetingStore } from "../meetings";
import {
  getAppInfo,
  loadFeedbackThread,
  mergeFeedback,
  submitFeedback,
  subscribeFeedback,
  useFeedbackPanelStore,
  type FeedbackMessage,
} from "./feedback";

interface FeedbackWidgetProps {
  /** Path and query of the current page. */
  pagePath: string;
  /** The page's header title. */
  pageLabel: string;
  /** Sits higher while a recording runs, clear of the recording controls. */
  raised?: boolean;
}

/** The thread of the signed-in user while the panel is open. */
function useFeedbackThread(open: boolean, userId: string | null) {
  const [thread, setThread] = useState<FeedbackMessage[]>([]);
  const [loaded, setLoaded] = useState(false);
  // A thread that could not be read is not an empty one: replies may be waiting in it.
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!open || !userId) return;
    let live = true;
    setLoaded(false);
    setError(null);
    loadFeedbackThread()
      .then((messages) => live && setThread((current) => messages.reduce(mergeFeedback, current)))
      .catch((failure: unknown) => live && setError(errorMessage(failure)))
      .finally(() => live && setLoaded(true));
    const unsubscribe = subscribeFeedback(userId, (message) => {
      if (live) setThread((current) => mergeFeedback(current, message));
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [open, userId, attempt]);

  // Another user's thread never shows.
  useEffect(() => {
    setThread([]);
  }, [userId]);

  return {
    thread,
    loaded,
    error,
    retry: () => setAttempt((count) => count + 1),
    add: (message: FeedbackMessage) => setThread((current) => mergeFeedback(current, message)),
  };
}

export function FeedbackWidget({ pagePath, pageLabel, raised = false }: FeedbackWidgetProps) {
  const open = useFeedbackPanelStore((state) => state.open);
  const setOpen = useFeedbackPanelStore((state) => state.setOpen);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const { thread, loaded, error: threadError, retry: retryThread, add } = useFeedbackThread(open, userId);
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const sendingRef = useRef(false);
  const listEnd = useRef<HTMLDivElement>(null);
  // A send belongs to the user who typed it: once another user is signed in it is not
  // sent under their session, and its message is not shown in their thread.
  const sends = useAnswerGuard(userId);
  const typedBy = useRef(userId);
  if (typedBy.current !== userId) {
    typedBy.current = userId;
    if (text) setText("");
  }

  useEffect(() => {
    listEnd.current?.scrollIntoView?.({ block: "end" });
  }, [thread, loaded, open]);

  const place = raised ? "bottom-20" : "bottom-5";

  if (!open) {
    return (
      <button
        type="button"
        aria-label="Send beta feedback"
        onClick={() => setOpen(true)}
        className={mergeClasses(
          "fixed right-5 z-40 flex items-center gap-2 rounded-full border border-border bg-surface px-4 py-2 text-sm shadow-lg hover:bg-surface-raised",
          place,
        )}
      >
        <MessageSquare className="h-4 w-4" aria-hidden />
        Feedback <Badge>Beta</Badge>
      </button>
    );
  }

  async function send() {
    const body = text.trim();
    if (!body || sendingRef.current) return;
    sendingRef.current = true;
    setSending(true);
    const current = sends.owner();
    try {
      const info = await getAppInfo();
      if (!current()) return;
      const id = await submitFeedback({ body, pagePath, pageLabel, appVersion: info.appVersion, platform: info.platform });
      if (!current()) return;
      add({ id, author: "user", body, pagePath, pageLabel, createdAt: new Date().toISOString() });
      setText("");
    } catch (error) {
      if (current()) Toasts.error("Couldn't send feedback", error instanceof Error ? error.message : String(error));
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  }

  function onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>) {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      void send();
    }
  }

  return (
    <section
      aria-label="Beta feedback"
      className={mergeClasses(
        "fixed right-5 z-40 flex w-[360px] max-w-[calc(100vw-2.5rem)] flex-col rounded-xl border border-border bg-surface shadow-xl",
        place,
      )}
      style={{ height: "min(520px, calc(100vh - 6rem))" }}
    >
      <header className="flex items-center gap-2 border-b border-border px-4 py-3">
        <h2 className="text-sm font-semibold">Beta feedback</h2>
        <Badge>Beta</Badge>
        <Button variant="ghost" size="iconSm" className="ml-auto" aria-label="Close feedback" onClick={() => setOpen(false)}>
          <X className="h-4 w-4" />
        </Button>
      </header>
      <p className="border-b border-border px-4 py-2 text-xs text-muted">
        About this page: <span className="text-foreground">{pageLabel}</span>
      </p>
      <div className="min-h-0 flex-1 space-y-2 overflow-y-auto p-4">
        {userId && loaded && threadError && (
          <ReadFailure title="Couldn't load your feedback thread" reason={threadError} retry={retryThread} compact />
        )}
        {userId && !loaded ? (
          <p className="flex items-center gap-2 text-sm text-muted">
            <Spinner className="h-4 w-4" /> Loading…
          </p>
        ) : thread.length === 0 ? (
          !threadError && (
            <p className="text-sm text-muted">
              Found a bug or have an idea? Tell us — your message is tagged with the page you're on so we can follow up.
              We may reply right here.
            </p>
          )
        ) : (
          thread.map((message) => (
            <div key={message.id} className={mergeClasses("flex flex-col", message.author === "user" ? "items-end" : "items-start")}>
              {message.author === "staff" && <span className="mb-0.5 text-xs text-muted">Velmor team</span>}
              <p
                data-testid="feedback-message"
                className={mergeClasses(
                  "max-w-[85%] whitespace-pre-wrap rounded-lg px-3 py-2 text-sm",
                  message.author === "user" ? "bg-accent text-white" : "bg-surface-raised",
                )}
              >
                {message.body}
              </p>
            </div>
          ))
        )}
        <div ref={listEnd} />
      </div>
      <div className="flex items-end gap-2 border-t border-border p-3">
        <textarea
          rows={2}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          placeholder="Share feedback about this page…"
          className="min-h-0 flex-1 resize-none rounded-md border border-border bg-background px-3 py-2 text-sm focus:outline-none focus:ring-2 focus:ring-accent/60"
        />
        <Button size="icon" variant="accent" aria-label="Send" disabled={sending || !text.trim()} onClick={() => void send()}>
          {sending ? <Spinner className="h-4 w-4" /> : <Send className="h-4 w-4" />}
        </Button>
      </div>
    </section>
  );
}

/** The frame's feedback place: the current path and the page header's title. */
/** The frame's widget: it stands higher while a meeting records, clear of the recording chip. */
export function FeedbackSlot({ path, title }: { path: string; title: string }) {
  const recording = useMeetingStore((state) => state.meetings.some((meeting) => meeting.status === "recording"));
  return <FeedbackWidget pagePath={path} pageLabel={title} raised={recording} />;
}
