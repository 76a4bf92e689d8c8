// Places where another area's piece plugs in once it is on main. Each is connected by the
// application layer; until then the feature works without it.
import { useNavigate } from "react-router";

/** The Ask drawer's `sendAndOpen`; "Ask about this" shows only once it is connected. */
let askHandler: ((text: string) => void) | null = null;
export function connectTranscriptAsk(handler: ((text: string) => void) | null): void {
  askHandler = handler;
}
export const transcriptAsk = () => askHandler;

/** Back to where the user came from, or to `fallback` when the window opened here. */
export function useBackTo(fallback: string): () => void {
  const navigate = useNavigate();
  return () => {
    const index = (window.history.state as { idx?: number } | null)?.idx ?? 0;
    if (index > 0) navigate(-1);
    else navigate(fallback);
  };
}

/** The meetings store's title of a meeting it holds; until connected every share reads "Shared meeting". */
let titleLookup: ((meetingId: string) => string | null) | null = null;
export function connectMeetingTitles(lookup: ((meetingId: string) => string | null) | null): void {
  titleLookup = lookup;
}
export const meetingTitleOf = (meetingId: string) => titleLookup?.(meetingId) ?? null;
