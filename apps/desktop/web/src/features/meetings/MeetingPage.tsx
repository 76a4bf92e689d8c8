// Route "meeting/:id": chooses between the processing, finished, live and missing pages by
// the meeting's status, and follows a processing meeting until the backend finishes it.
import { useEffect, useState, type ReactNode } from "react";
import { useParams } from "react-router";
import { errorMessage } from "../../backend/errors";
import { ReadFailure, Spinner } from "../../ui";
import { meetingPageKind } from "./meetingDerived";
import { useMeetingStore } from "./meetingStore";
import type { Meeting } from "./meetingTypes";
import { MeetingMissingPage } from "./MeetingMissingPage";
import { MeetingProcessingPage } from "./MeetingProcessingPage";

export const PROCESSING_POLL_MS = 2_000;

export interface MeetingPageSlots {
  /** The page of a recording or paused meeting. */
  live: (meeting: Meeting) => ReactNode;
  /** The page of a finished (or failed, scheduled, discarded) meeting. */
  detail: (meeting: Meeting) => ReactNode;
  /** Starts a recording from a calendar event's page. */
  startRecording: (title: string | null) => void;
  /** The calendar area's opener of an event's safe join link, or null without one. */
  joinMeeting: (metadata: unknown) => (() => void) | null;
}

export function MeetingPage({ live, detail, startRecording, joinMeeting }: MeetingPageSlots) {
  const { id = "" } = useParams();
  const meeting = useMeetingStore((state) => state.meetings.find((row) => row.id === id) ?? null);
  // The read of a meeting the store does not hold: a failed one is no missing meeting.
  const [settled, setSettled] = useState<{ id: string; error: string | null } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const settledFor = settled?.id ?? null;

  useEffect(() => {
    if (meeting) return;
    let cancelled = false;
    setSettled(null);
    useMeetingStore
      .getState()
      .fetchMeeting(id)
      .then(
        () => !cancelled && setSettled({ id, error: null }),
        (error: unknown) => !cancelled && setSettled({ id, error: errorMessage(error) }),
      );
    return () => {
      cancelled = true;
    };
    // Asked once per id (and per retry); a later row comes in through the store.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, attempt]);

  const processing = meeting?.status === "processing";
  useEffect(() => {
    if (!processing) return;
    const timer = setInterval(() => {
      useMeetingStore
        .getState()
        .fetchMeeting(id)
        .catch(() => {
          // the next tick asks again
        });
    }, PROCESSING_POLL_MS);
    return () => clearInterval(timer);
  }, [id, processing]);

  if (!meeting && settledFor !== id) {
    return (
      <div className="flex h-screen items-center justify-center">
        <Spinner />
      </div>
    );
  }
  if (!meeting && settled?.error) {
    return (
      <div className="flex h-screen items-center justify-center p-6">
        <ReadFailure title="Couldn't load this meeting" reason={settled.error} retry={() => setAttempt((count) => count + 1)} />
      </div>
    );
  }
  switch (meetingPageKind(meeting)) {
    case "missing":
      return <MeetingMissingPage id={id} startRecording={startRecording} joinMeeting={joinMeeting} />;
    case "processing":
      return <MeetingProcessingPage meeting={meeting!} />;
    case "detail":
      return <>{detail(meeting!)}</>;
    default:
      return <>{live(meeting!)}</>;
  }
}
