import { openOutsideLink, webUrlOrNull, type WebSource } from "../../assist";
import type { ChatMessage } from "../chat";

/** A source's label: its host without a leading "www", or the whole URL when it does not parse. */
export function sourceLabel(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, "") || url;
  } catch {
    return url;
  }
}

function SourceLink({ source }: { source: WebSource }) {
  const webUrl = webUrlOrNull(source.url);
  if (!webUrl) {
    // not a web page: shown, never opened
    return (
      <span className="text-xs text-muted" title={source.title}>
        {sourceLabel(source.url)}
      </span>
    );
  }
  return (
    <a
      href={webUrl}
      target="_blank"
      rel="noopener noreferrer"
      title={source.title}
      className="text-xs text-accent hover:underline"
      onClick={(event) => {
        event.preventDefault();
        openOutsideLink(webUrl);
      }}
    >
      {sourceLabel(source.url)}
    </a>
  );
}

export function ChatBubble({ message }: { message: ChatMessage }) {
  if (message.role === "user") {
    return <div className="ml-auto max-w-[85%] rounded-lg bg-accent/20 px-3 py-2 text-sm whitespace-pre-wrap">{message.text}</div>;
  }
  const waiting = message.streaming && !message.text;
  return (
    <div className="max-w-[95%] text-sm" data-testid="chat-answer">
      {message.searching ? (
        <p className="text-muted">Searching the web…</p>
      ) : waiting ? (
        <p className="text-muted">Thinking…</p>
      ) : (
        <p className="whitespace-pre-wrap">
          {message.text}
          {message.streaming && <span className="ml-0.5 animate-pulse">▍</span>}
        </p>
      )}
      {!message.streaming && message.sources && message.sources.length > 0 && (
        <div className="mt-2">
          <p className="text-xs font-medium text-muted">Sources</p>
          <div className="mt-1 flex flex-wrap gap-2">
            {message.sources.map((source, index) => (
              <SourceLink key={index} source={source} />
            ))}
          </div>
        </div>
      )}
      {message.error && <p className="mt-1 text-danger">{message.error}</p>}
    </div>
  );
}
