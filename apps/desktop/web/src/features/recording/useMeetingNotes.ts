import { useEffect, useRef, useState } from "react";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { useMeetingStore } from "../meetings";

export const NOTES_AUTOSAVE_MS = 750;

async function writeNotes(meetingId: string, notes: string): Promise<void> {
  const { error } = await BackendClient.from("meetings").update({ notes }).eq("id", meetingId);
  if (error) throw new Error(error.message);
}

/**
 * `MeetingStore` learns of every notes write: the page takes the notes from the store's
 * row when it shows the meeting again, and a stale row would show (and then overwrite)
 * the notes of before.
 */
function putNotesInStore(meetingId: string, notes: string): void {
  const store = useMeetingStore.getState();
  const row = store.meetings.find((meeting) => meeting.id === meetingId);
  if (row && row.notes !== notes) store.upsertMeeting({ ...row, notes });
}

/**
 * The meeting's notes: set from the row when the meeting is first shown, saved 750 ms
 * after the last change, and flushed once more when the page leaves the meeting.
 */
export function useMeetingNotes(meetingId: string | undefined, storedNotes: string | null | undefined, loaded: boolean) {
  const [notes, setNotesState] = useState("");
  const opened = useRef<{ id: string; notes: string } | null>(null);
  const latest = useRef("");
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (!meetingId || !loaded) return;
    const initial = storedNotes ?? "";
    opened.current = { id: meetingId, notes: initial };
    latest.current = initial;
    setNotesState(initial);
    return () => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      const seen = opened.current;
      if (seen && seen.id === meetingId && latest.current !== seen.notes) {
        const text = latest.current;
        // Into the store at once: the page may come back before the write answers.
        putNotesInStore(meetingId, text);
        writeNotes(meetingId, text).catch((error: unknown) => console.warn("notes flush-on-unmount failed", errorMessage(error)));
      }
    };
    // The notes are taken from the row once per meeting, not on every row change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [meetingId, loaded]);

  const setNotes = (text: string) => {
    setNotesState(text);
    latest.current = text;
    if (!meetingId) return;
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      writeNotes(meetingId, text).then(
        () => putNotesInStore(meetingId, text),
        (error: unknown) => Toasts.warning("Couldn't save notes", errorMessage(error)),
      );
    }, NOTES_AUTOSAVE_MS);
  };

  return { notes, setNotes };
}
