import { Spinner } from "../../ui";
import type { Meeting } from "./meetingTypes";

export function MeetingProcessingPage({ meeting }: { meeting: Meeting }) {
  return (
    <div className="flex h-screen flex-col items-center justify-center gap-3 text-center" data-testid="meeting-processing">
      <Spinner />
      <h1 className="text-lg font-semibold">{meeting.title}</h1>
      <p className="text-sm">Transcribing and summarizing your recording…</p>
      <p className="text-xs text-muted">Hang tight — this usually takes 30–60 seconds.</p>
    </div>
  );
}
