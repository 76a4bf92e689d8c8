import { Mic } from "lucide-react";
import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { Button, Spinner } from "../../../ui";
import { useMeetingStore } from "../../meetings";
import { useWorkspaceStore } from "../../workspaces";
import { OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";

export function SampleRecordingStep({ next, complete }: { next: () => void; complete: () => Promise<void> }) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);

  async function record() {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      // The stamp first: the user has seen enough of onboarding even if the meeting fails.
      await complete();
      // Before the account's gates nothing of it is loaded: the workspace the meeting goes
      // to is read here (a failed read leaves the meeting to the backend's default).
      await useWorkspaceStore.getState().load();
      const meeting = await useMeetingStore.getState().createMeeting({ title: "Sample recording" });
      navigate(`/meeting/${meeting.id}`);
    } catch (error) {
      Toasts.warning("Couldn't start the recording", errorMessage(error));
      busyRef.current = false;
      setBusy(false);
    }
  }

  return (
    <div className="text-center">
      <OnboardingStepHeader
        badge={stepBadge("sample")}
        title="Try your first recording"
        description="Optional — start a real recording to see live transcription and the assistant. Say a few sentences, then stop to get a summary + action items."
      />
      <button
        type="button"
        onClick={() => void record()}
        disabled={busy}
        aria-label="Start a recording"
        className="mx-auto flex h-24 w-24 items-center justify-center rounded-full bg-red-500 text-white shadow-lg transition hover:bg-red-400 disabled:opacity-60"
      >
        {busy ? <Spinner /> : <Mic className="h-10 w-10" aria-hidden />}
      </button>
      <p className="mt-3 font-medium">{busy ? "Opening recorder…" : "Start a recording"}</p>
      <p className="mx-auto mt-1 max-w-md text-sm text-muted-foreground">
        Opens the live recorder. Stop whenever you like — the transcript and summary land on the meeting page.
      </p>
      <div className="mt-8 flex justify-center gap-2">
        <Button variant="ghost" onClick={next} disabled={busy}>
          Skip
        </Button>
        <Button onClick={next} disabled={busy}>
          Finish setup
        </Button>
      </div>
    </div>
  );
}
