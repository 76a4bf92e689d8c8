// The captured variables of a meeting: stored rows, live changes, and this window's saves.
import { useEffect, useReducer } from "react";
import { capturesReducer, type CaptureAction } from "./captures";
import { listCaptures } from "./fillBackend";
import type { FieldCapture } from "./fillTypes";
import { onMeetingRowChanges } from "./meetingDocuments";

export function useCaptures(meetingId: string) {
  const [captures, dispatch] = useReducer(capturesReducer, {});
  useEffect(() => {
    let live = true;
    const apply = (action: CaptureAction) => live && dispatch(action);
    apply({ type: "reset" });
    listCaptures(meetingId).then(
      (rows) => apply({ type: "loaded", rows }),
      (error: unknown) => console.warn("captures failed to load", error),
    );
    const stop = onMeetingRowChanges(`captures:${meetingId}`, "meeting_field_captures", meetingId, (payload) =>
      apply({
        type: "changed",
        eventType: payload.eventType,
        row: payload.new as Partial<FieldCapture>,
        old: payload.old as Partial<FieldCapture>,
      }),
    );
    return () => {
      live = false;
      stop();
    };
  }, [meetingId]);
  return { captures, saved: (row: FieldCapture) => dispatch({ type: "saved", row }) };
}
