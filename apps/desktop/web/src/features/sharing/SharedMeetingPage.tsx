import { ArrowLeft, Lock } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { errorMessage } from "../../backend/errors";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { openExternal } from "../../native";
import { Avatar, Badge, BrandMark, Button, Card, CardContent, CardHeader, CardTitle, ReadFailure, Spinner } from "../../ui";
import { readSharedMeeting, type SharedMeetingView } from "./sharedMeeting";
import { useShareStore } from "./shareStore";
import { emailInitials, isRevoked } from "./shareText";

type Loaded = { kind: "loading" } | { kind: "error"; message: string } | { kind: "missing" } | { kind: "ready"; view: SharedMeetingView };

function startOf(meeting: NonNullable<SharedMeetingView["meeting"]>): Date | null {
  const at = meeting.recording_started_at ?? meeting.starts_at ?? meeting.created_at;
  return at ? new Date(at) : null;
}

/** One meeting shared with the user, read-only and within the share's scopes; opening it records a view. */
export function SharedMeetingPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const recordIncomingView = useShareStore((s) => s.recordIncomingView);
  const [state, setState] = useState<Loaded>({ kind: "loading" });
  const [attempt, setAttempt] = useState(0);
  const recorded = useRef<string | null>(null);

  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    readSharedMeeting(id)
      .then((view) => {
        if (!live) return;
        setState(view ? { kind: "ready", view } : { kind: "missing" });
        if (view && !isRevoked(view.share) && recorded.current !== id) {
          recorded.current = id;
          void recordIncomingView(id);
        }
      })
      .catch((error) => live && setState({ kind: "error", message: errorMessage(error) }));
    return () => {
      live = false;
    };
  }, [id, recordIncomingView, attempt]);

  const backToInbox = (
    <Button variant="outline" onClick={() => navigate("/shared")}>
      Back to inbox
    </Button>
  );

  if (state.kind === "loading") return <div className="flex h-full items-center justify-center p-10"><Spinner /></div>;
  if (state.kind === "error") {
    return (
      <div className="mx-auto flex max-w-xl flex-col items-start gap-3 p-6">
        <ReadFailure title="Couldn't load this share" reason={state.message} retry={() => setAttempt((count) => count + 1)} />
        {backToInbox}
      </div>
    );
  }
  if (state.kind !== "ready") {
    return (
      <div className="mx-auto flex max-w-xl flex-col items-start gap-3 p-6">
        <p className="text-sm">This share doesn't exist, or it's been revoked, or it's not for you.</p>
        {backToInbox}
      </div>
    );
  }

  const { share, meeting, summary, chunks, summaryError, chunksError, senderEmail } = state.view;
  if (isRevoked(share)) {
    return (
      <div className="mx-auto flex max-w-xl flex-col items-start gap-3 p-6" data-testid="share-revoked">
        <h1 className="text-lg font-semibold">Access revoked</h1>
        <p className="text-sm text-muted">The sender revoked access to "{meeting?.title ?? "this meeting"}". The contents are no longer available.</p>
        {backToInbox}
      </div>
    );
  }

  const sharedAt = new Date(share.created_at);
  const start = meeting ? startOf(meeting) : null;
  const minutes = meeting?.duration_seconds ? Math.round(meeting.duration_seconds / 60) : null;
  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-4 p-6" data-testid="shared-meeting">
      <Button variant="ghost" className="self-start" onClick={() => navigate("/shared")}>
        <ArrowLeft className="h-4 w-4" aria-hidden /> Shared with me
      </Button>
      <Card>
        <CardHeader>
          <CardTitle>Shared with you</CardTitle>
        </CardHeader>
        <CardContent className="flex items-center gap-3">
          <Avatar initials={emailInitials(senderEmail)} />
          <div className="flex-1">
            <p className="text-sm">{senderEmail ?? "A Velmor user"}</p>
            <p className="text-xs text-muted">
              {relativeDayLabel(sharedAt)} {formatTime(sharedAt)}
            </p>
          </div>
          {senderEmail && (
            <Button variant="outline" size="sm" onClick={() => void openExternal(`mailto:${senderEmail}`)}>
              Email back
            </Button>
          )}
        </CardContent>
        {share.message && (
          <CardContent>
            <p className="text-xs font-medium text-muted">Personal note</p>
            <p className="text-sm">"{share.message}"</p>
          </CardContent>
        )}
      </Card>

      {meeting && (
        <div>
          {start && (
            <p className="text-xs text-muted">
              {relativeDayLabel(start)} {formatTime(start)}
              {minutes ? ` · ${minutes}m` : ""}
            </p>
          )}
          <h1 className="text-xl font-semibold">{meeting.title ?? "Untitled meeting"}</h1>
        </div>
      )}

      {share.scope_summary && (
        <Card>
          <CardHeader>
            <CardTitle>Summary</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            {summaryError ? (
              <p role="alert" className="text-sm text-danger">
                Couldn't load the summary: {summaryError}
              </p>
            ) : summary?.summary_text ? (
              <p className="whitespace-pre-line text-sm">{summary.summary_text}</p>
            ) : (
              <p className="text-sm text-muted">
                The owner hasn't generated a summary for this meeting yet.
                {senderEmail ? ` Ask ${senderEmail} to open the meeting once and a summary will be created.` : " Ask them to open the meeting once and a summary will be created."}
              </p>
            )}
            <TextList title="Decisions" items={summary?.decisions ?? []} />
            <TextList title="Open questions" items={summary?.open_questions ?? []} />
          </CardContent>
        </Card>
      )}

      {share.scope_transcript && (
        <Card>
          <CardHeader className="flex flex-row items-center justify-between">
            <CardTitle>Transcript</CardTitle>
            <Badge variant="secondary">Read-only · {chunks.length} chunks</Badge>
          </CardHeader>
          <CardContent>
            {chunksError ? (
              <p role="alert" className="text-sm text-danger">
                Couldn't load the transcript: {chunksError}
              </p>
            ) : chunks.length === 0 ? (
              <p className="text-sm text-muted">No transcript captured for this meeting.</p>
            ) : (
              <pre className="max-h-[32rem] overflow-auto whitespace-pre-wrap font-mono text-xs">
                {chunks.map((c) => `${c.speaker_label ?? "Speaker"}: ${c.text}`).join("\n")}
              </pre>
            )}
          </CardContent>
        </Card>
      )}

      <p className="flex items-center gap-2 text-xs text-muted">
        <Lock className="h-3 w-3" aria-hidden /> Encrypted at rest. The sender can revoke this share at any time, and every view is logged.
      </p>
      <p className="flex items-center gap-2 text-xs text-muted">
        <BrandMark size={16} /> Shared via Velmor
      </p>
    </div>
  );
}

function TextList({ title, items }: { title: string; items: string[] }) {
  if (items.length === 0) return null;
  return (
    <div>
      <p className="text-sm font-medium">{title}</p>
      <ul className="list-disc pl-5 text-sm">
        {items.map((item, i) => (
          <li key={i}>{item}</li>
        ))}
      </ul>
    </div>
  );
}
