// Turns a request of `NewRecordingStore` into a new recording meeting and opens its live
// page; asks first when the native side already records another meeting.
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { currentPageVisit } from "../../../lib/pageVisits";
import { Toasts } from "../../../stores/toastStore";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../../ui";
import { tellQuickStartNotTaken, useNewRecordingHost, useNewRecordingStore } from "../newRecordingStore";
import { refuseStartWhileSigningOut } from "../recordingController";
import { AttachDocumentsDialog } from "./AttachDocumentsDialog";
import { conflictWith, createRecording, recordingMeetingId, stopConflictingRecording, type Conflict } from "./launcherActions";
import { claimQuickStart, type PickList } from "./launcherRules";

export function NewRecordingLauncher() {
  useNewRecordingHost();
  const navigate = useNavigate();
  const { isOpen, defaultTitle, quickStartNonce, close } = useNewRecordingStore();
  const [creating, setCreating] = useState(false);
  // The request that met the running recording, with its title, until the user chooses.
  const [conflict, setConflict] = useState<(Conflict & { title: string | null }) | null>(null);
  const [stopping, setStopping] = useState(false);
  const go = (path: string) => void navigate(path);

  async function create(title: string | null, picks: PickList) {
    if (refuseStartWhileSigningOut()) return;
    setCreating(true);
    try {
      await createRecording(title, picks, (path) => {
        useNewRecordingStore.getState().close();
        go(path);
      });
    } finally {
      setCreating(false);
    }
  }

  async function confirm(picks: PickList) {
    const title = useNewRecordingStore.getState().defaultTitle;
    // Asked (a banner's Record, the palette) while the user is being signed out: no new
    // meeting, no capture for a user who is leaving.
    if (refuseStartWhileSigningOut()) {
      close();
      return;
    }
    const active = await recordingMeetingId();
    if (!active) {
      await create(title, picks);
      return;
    }
    const found = await conflictWith(active, picks);
    close();
    setConflict({ ...found, title });
  }

  useEffect(() => {
    if (!claimQuickStart(quickStartNonce)) return;
    // Asked on a page without a launcher (or before this one loaded, on another page):
    // starting it here would record unasked.
    if (useNewRecordingStore.getState().quickStartVisit !== currentPageVisit()) {
      console.info("quick start dropped: it was asked on another page");
      tellQuickStartNotTaken();
      return;
    }
    void confirm({});
    // Acted on once per nonce, whatever else changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [quickStartNonce]);

  async function stopAndStart() {
    if (!conflict) return;
    setStopping(true);
    try {
      await stopConflictingRecording(conflict);
      const { picks, title } = conflict;
      setConflict(null);
      await create(title, picks);
    } catch (error) {
      Toasts.error("Couldn't stop the current recording", errorMessage(error, "Unknown error"));
    } finally {
      setStopping(false);
    }
  }

  return (
    <>
      <AttachDocumentsDialog
        open={isOpen}
        onOpenChange={(open) => {
          if (!open && !creating) close();
        }}
        onConfirm={(picks) => void confirm(picks)}
        busy={creating}
      />
      <Dialog open={conflict !== null} onOpenChange={(open) => !open && !stopping && setConflict(null)}>
        <DialogContent hideClose={stopping} onEscapeKeyDown={(event) => stopping && event.preventDefault()}>
          <DialogHeader>
            <DialogTitle>You're already recording</DialogTitle>
            <DialogDescription>
              Velmor records one meeting at a time. “{conflict?.activeTitle}” is still in progress — what would you like to do?
            </DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-2">
            <Button
              disabled={stopping}
              onClick={() => {
                const id = conflict?.activeId;
                setConflict(null);
                if (id) go(`/meeting/${id}`);
              }}
            >
              Go to the recording in progress
            </Button>
            <Button variant="destructive" disabled={stopping} onClick={() => void stopAndStart()}>
              Stop it and start a new recording
            </Button>
            <Button variant="ghost" disabled={stopping} onClick={() => setConflict(null)}>
              Cancel
            </Button>
          </div>
        </DialogContent>
      </Dialog>
    </>
  );
}
