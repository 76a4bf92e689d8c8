import { Copy, Mic, MonitorSpeaker, Sparkles } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { formatClock, formatTime, relativeDayLabel } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { Avatar, Button, ReadFailure, Spinner } from "../../ui";
import { toTranscriptLine, useMeetingStore } from "../meetings";
import { BackButton, SearchField } from "./PageBits";
import { acrossSessions, copyAllText, recordedSessions, markMatches, mergeLines, searchLines, speakerInitials, transcriptLength, type Line, type TranscriptChunk } from "./transcript";

interface MeetingHead {
  title: string | null;
  status: string;
  starts_at?: string | null;
  recording_started_at?: string | null;
  metadata?: Record<string, unknown> | null;
}

type Loaded =
  | { kind: "loading" }
  | { kind: "missing" }
  | { kind: "failed"; message: string }
  /** `chunksError`: the lines could not be read, which is not an empty transcript. */
  | { kind: "ready"; meeting: MeetingHead; lines: Line[]; chunksError: string | null };

/** The meetings area's record; one it does not hold yet is read (and kept there). A failed read fails. */
async function readMeeting(id: string): Promise<MeetingHead | null> {
  const meetings = useMeetingStore.getState();
  return meetings.meetings.find((meeting) => meeting.id === id) ?? (await meetings.fetchMeeting(id));
}

function readChunks(id: string): Promise<TranscriptChunk[]> {
  return readAllRows<TranscriptChunk>((from, to) =>
    BackendClient.from("transcripts").select("*").eq("meeting_id", id).order("chunk_index", { ascending: true }).range(from, to),
  );
}

type ChunksRead = { chunks: TranscriptChunk[]; error: null } | { chunks: []; error: string };

function readChunksOrError(id: string): Promise<ChunksRead> {
  return readChunks(id).then(
    (chunks) => ({ chunks, error: null }),
    (error: unknown) => ({ chunks: [], error: errorMessage(error) }),
  );
}

async function copy(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

const EMPTY_TEXT: Record<string, string> = {
  recording: "This meeting is still recording. Transcripts will appear here once it's saved.",
  paused: "This recording is paused. Resume it to keep capturing, or end it to save what you have.",
};

export interface TranscriptPageProps {
  /** Sends a question to the Ask drawer and opens it ("Ask about this"). */
  askAbout: (text: string) => void;
}

/** A meeting's saved transcript as a conversation, with search, copy and a question to the assistant. */
export function TranscriptPage({ askAbout }: TranscriptPageProps) {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const fullName = useAuthStore((s) => s.profile?.fullName ?? null);
  const firstName = fullName?.trim().split(" ")[0] || "You";
  const [state, setState] = useState<Loaded>({ kind: "loading" });
  const [query, setQuery] = useState("");
  const [attempt, setAttempt] = useState(0);
  const retry = () => setAttempt((count) => count + 1);

  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    Promise.all([readMeeting(id), readChunksOrError(id)]).then(
      ([meeting, read]) => {
        if (!live) return;
        setState(
          meeting
            ? { kind: "ready", meeting, lines: acrossSessions(read.chunks, recordedSessions(meeting.metadata)).map((c) => toTranscriptLine(c, firstName)), chunksError: read.error }
            : { kind: "missing" },
        );
      },
      (error: unknown) => live && setState({ kind: "failed", message: errorMessage(error) }),
    );
    return () => {
      live = false;
    };
  }, [id, firstName, attempt]);

  const lines = state.kind === "ready" ? state.lines : [];
  const shown = useMemo(() => searchLines(mergeLines(lines), query), [lines, query]);

  if (state.kind === "loading") return <div className="flex h-screen items-center justify-center"><Spinner /></div>;
  if (state.kind === "failed") {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-3">
        <ReadFailure title="Couldn't load this meeting" reason={state.message} retry={retry} />
        <Button onClick={() => navigate("/")}>Back to dashboard</Button>
      </div>
    );
  }
  if (state.kind === "missing") {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-3">
        <p>Meeting not found.</p>
        <Button onClick={() => navigate("/")}>Back to dashboard</Button>
      </div>
    );
  }

  const { meeting } = state;
  const title = meeting.title ?? "Untitled meeting";
  const start = new Date(meeting.starts_at ?? meeting.recording_started_at ?? Date.now());
  const length = transcriptLength(lines);
  return (
    <div className="flex h-screen flex-col" data-testid="transcript-page">
      <header className="flex flex-wrap items-center gap-3 border-b border-border px-4 py-3">
        <BackButton fallback={`/meeting/${id}`} />
        <div className="min-w-0 flex-1">
          <h1 className="truncate font-semibold">{title}</h1>
          <p className="text-xs text-muted">
            {relativeDayLabel(start)} {formatTime(start)}
            {length ? ` · ${length}` : ""}
          </p>
        </div>
        <SearchField placeholder="Search within transcript…" value={query} onChange={setQuery} />
        <Button variant="outline" size="sm" onClick={() => askAbout(`Summarize the "${title}" transcript in 5 bullets`)}>
          <Sparkles className="h-4 w-4" aria-hidden /> Ask about this
        </Button>
        <Button
          variant="outline"
          size="sm"
          disabled={lines.length === 0}
          onClick={async () => {
            if (await copy(copyAllText(lines))) Toasts.success("Copied", "Full transcript copied to clipboard");
            else Toasts.warning("Couldn't copy", "Clipboard access was denied.");
          }}
        >
          <Copy className="h-4 w-4" aria-hidden /> Copy all
        </Button>
      </header>
      <main className="flex-1 overflow-auto px-4 py-4">
        <div className="mx-auto flex max-w-3xl flex-col gap-3">
          {state.chunksError ? (
            <div role="alert" className="flex items-center gap-3 text-sm">
              <span className="text-danger">Couldn't load the transcript: {state.chunksError}</span>
              <Button variant="outline" size="sm" onClick={retry}>
                Try again
              </Button>
            </div>
          ) : lines.length === 0 ? (
            <p className="text-sm text-muted">{EMPTY_TEXT[meeting.status] ?? "No transcripts captured for this meeting."}</p>
          ) : shown.length === 0 ? (
            <p className="text-sm text-muted">No lines match "{query.trim()}".</p>
          ) : (
            shown.map((line, i) => <TranscriptLineView key={line.id ?? i} line={line} query={query} own={line.speaker === firstName || line.speaker === "You"} />)
          )}
        </div>
      </main>
    </div>
  );
}

function TranscriptLineView({ line, query, own }: { line: Line; query: string; own: boolean }) {
  const SourceIcon = line.source === "system" ? MonitorSpeaker : line.source === "mic" ? Mic : null;
  return (
    <div className={mergeClasses("flex gap-2", own && "flex-row-reverse")} data-testid="transcript-line">
      <Avatar initials={speakerInitials(line.speaker)} />
      <div className={mergeClasses("max-w-[80%] rounded-lg px-3 py-2", own ? "bg-accent/15" : "bg-surface-raised")}>
        <div className="flex items-center gap-2 text-xs text-muted">
          <span className="font-medium text-foreground">{line.speaker}</span>
          <span>{formatClock(line.startMs)}</span>
          {SourceIcon && <SourceIcon className="h-3 w-3" aria-label={line.source === "mic" ? "Microphone" : "System audio"} />}
          <button
            type="button"
            aria-label="Copy line"
            onClick={async () => {
              if (await copy(line.text)) Toasts.success("Copied", "Line copied to clipboard");
            }}
          >
            <Copy className="h-3 w-3" aria-hidden />
          </button>
        </div>
        <p className="text-sm">
          {markMatches(line.text, query).map((part, i) => (part.hit ? <mark key={i}>{part.text}</mark> : <span key={i}>{part.text}</span>))}
        </p>
      </div>
    </div>
  );
}
