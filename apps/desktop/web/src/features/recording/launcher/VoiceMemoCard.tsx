import { Mic } from "lucide-react";
import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { Button, Card } from "../../../ui";
import { useMeetingStore } from "../../meetings";
import { meetingCreatedHere, refuseStartWhileSigningOut } from "../recordingController";

/** The dashboard's one-click solo recording. */
export function VoiceMemoCard() {
  const navigate = useNavigate();
  const running = useRef(false);
  const [busy, setBusy] = useState(false);

  async function start() {
    if (running.current || refuseStartWhileSigningOut()) return;
    running.current = true;
    setBusy(true);
    try {
      const meeting = await useMeetingStore.getState().createMeeting({ title: "Voice memo", kind: "solo" });
      meetingCreatedHere(meeting.id);
      void navigate(`/meeting/${meeting.id}`);
    } catch (error) {
      Toasts.error("Couldn't start voice memo", errorMessage(error, "Unknown error"));
    } finally {
      running.current = false;
      setBusy(false);
    }
  }

  return (
    <Card className="flex items-center gap-3 p-4">
      <Mic className="h-5 w-5 text-accent" aria-hidden />
      <div className="flex-1">
        <p className="font-medium">Voice memo</p>
        <p className="text-xs text-muted">Solo dictation · auto-captures tasks</p>
      </div>
      <Button size="sm" disabled={busy} onClick={() => void start()}>
        Start
      </Button>
    </Card>
  );
}
