// The captured variables of a meeting: stored rows, live changes, and this window's saves.
import { useCallback, useEffect, useReducer, useRef } from "react";
import { capturesReducer, type CaptureAction } from "./captures";
import { listCaptures } from "./fillBackend";
import type { FieldCapture } from "./fillTypes";
import { onMeetingRowChanges } from "./meetingDocuments";

export function useCaptures(meetingId: string) {
  const [captures, dispatch] = useReducer(capturesReducer, {});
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
    listCaptures(meetingId).then(
      (rows) => {
        stored = true;
        apply({ type: "loaded", rows, deleted: [...deletedEarly] });
      },
      (error: unknown) => console.warn("captures failed to load", error),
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
  }, [meetingId]);

  const saved = useCallback((row: FieldCapture) => {
    if (row.meeting_id === shownMeeting.current) dispatch({ type: "saved", row });
  }, []);
  return { captures, saved };
}
