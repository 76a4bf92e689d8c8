import { useNavigate } from "react-router";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useRead } from "../../lib/read";
import { Button, ReadFailure, Spinner } from "../../ui";

interface EventInfo {
  title: string | null;
  metadata: unknown;
}

/** The calendar event of this id, or null when there is none. A failed read throws. */
async function readEvent(id: string): Promise<EventInfo | null> {
  const { data, error } = await BackendClient.from("calendar_events").select("title, metadata").eq("id", id).maybeSingle();
  if (error) throw new Error(errorMessage(error));
  return (data as EventInfo | null) ?? null;
}

/** An id that is no meeting: a calendar event without a recording, or nothing we can open. */
export function MeetingMissingPage({
  id,
  startRecording,
  joinMeeting,
}: {
  id: string;
  startRecording: (title: string | null) => void;
  /** The calendar area's opener of an event's safe join link, or null without one. */
  joinMeeting: (metadata: unknown) => (() => void) | null;
}) {
  const navigate = useNavigate();
  // An event that could not be read is not "no such event": that page says it may be deleted.
  const { read, retry } = useRead(id, () => readEvent(id));

  if (read.state === "loading") {
    return (
      <div className="flex h-screen items-center justify-center">
        <Spinner />
      </div>
    );
  }
  if (read.state === "failed") {
    return (
      <div className="flex h-screen items-center justify-center p-6">
        <ReadFailure title="Couldn't load this calendar event" reason={read.error} retry={retry} />
      </div>
    );
  }
  const event = read.data;
  const back = (
    <Button variant="outline" onClick={() => void navigate("/")}>
      Back to dashboard
    </Button>
  );
  if (!event) {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-3 text-center">
        <h1 className="text-lg font-semibold">Couldn't open this meeting</h1>
        <p className="text-sm text-muted">It may have been deleted, or you don't have access to it.</p>
        {back}
      </div>
    );
  }
  const join = joinMeeting(event.metadata);
  return (
    <div className="flex h-screen flex-col items-center justify-center gap-3 text-center">
      <h1 className="text-lg font-semibold">{event.title || "Calendar event"}</h1>
      <p className="text-sm text-muted">This calendar event doesn't have a recording yet.</p>
      <div className="flex gap-2">
        {join && <Button onClick={join}>Join meeting</Button>}
        <Button variant="accent" onClick={() => startRecording(event.title ?? null)}>
          Start recording
        </Button>
        {back}
      </div>
    </div>
  );
}
