import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { BackendClient } from "../../backend/client";
import { Button, Spinner } from "../../ui";

interface EventInfo {
  title: string | null;
  metadata: unknown;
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
  const [event, setEvent] = useState<EventInfo | null | undefined>(undefined);

  useEffect(() => {
    let cancelled = false;
    setEvent(undefined);
    void Promise.resolve(BackendClient.from("calendar_events").select("title, metadata").eq("id", id).maybeSingle()).then(
      ({ data }) => !cancelled && setEvent((data as EventInfo | null) ?? null),
      () => !cancelled && setEvent(null),
    );
    return () => {
      cancelled = true;
    };
  }, [id]);

  if (event === undefined) {
    return (
      <div className="flex h-screen items-center justify-center">
        <Spinner />
      </div>
    );
  }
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
