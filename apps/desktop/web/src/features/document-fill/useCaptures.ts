// The captured variables of a meeting: stored rows, live changes, and this window's saves.
// Until the stored rows are read the map is not the meeting's captures: the read's outcome
// says so, and nothing may be captured over a value that was never read.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { capturesReducer, type CaptureAction, type CaptureMap } from "./captures";
import { listCaptures } from "./fillBackend";
import type { FieldCapture } from "./fillTypes";
import { onMeetingRowChanges } from "./meetingDocuments";

export function useCaptures(meetingId: string) {
  const [captures, dispatch] = useReducer(capturesReducer, {});
  const [stored, setStored] = useState<ReadOutcome<true>>(readLoading);
  const [attempt, setAttempt] = useState(0);
  // A save that ends after the panel moved to another meeting belongs to the old one.
  const shownMeeting = useRef(meetingId);
  shownMeeting.current = meetingId;

  useEffect(() => {
    let live = true;
    let stored = false;
    // Deletions reported before the stored rows arrive: those rows may predate them.
    const deletedEarly = new Set<string>();
    const apply = (action: CaptureAction) => live && dispatch(action);
    apply({ type: "reset" });
    setStored(readLoading);
    listCaptures(meetingId).then(
      (rows) => {
        stored = true;
        apply({ type: "loaded", rows, deleted: [...deletedEarly] });
        if (live) setStored(readReady(true));
      },
      (error: unknown) => live && setStored(readFailed(error)),
    );
    const stop = onMeetingRowChanges(`captures:${meetingId}`, "meeting_field_captures", meetingId, (payload) => {
      const row = payload.new as Partial<FieldCapture>;
      const old = payload.old as Partial<FieldCapture>;
      if (!stored) {
        if (payload.eventType === "DELETE" && old?.var_key) deletedEarly.add(old.var_key);
        else if (row?.var_key) deletedEarly.delete(row.var_key);
      }
      apply({ type: "changed", eventType: payload.eventType, row, old });
    });
    return () => {
      live = false;
      stop();
    };
  }, [meetingId, attempt]);

  const saved = useCallback((row: FieldCapture) => {
    if (row.meeting_id === shownMeeting.current) dispatch({ type: "saved", row });
  }, []);
  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  const read: ReadOutcome<CaptureMap> = stored.state === "ready" ? readReady(captures) : stored;
  return { captures, read, retry, saved };
}
