import { ArrowLeft } from "lucide-react";
import { useNavigate } from "react-router";
import { formatClock } from "../../lib/format";
import { Badge, Button } from "../../ui";
import type { Meeting } from "./meetingTypes";

const STATUS_LABELS: Record<string, string> = {
  completed: "Completed",
  failed: "Failed",
  scheduled: "Scheduled",
  discarded: "Discarded",
};

/** A finished meeting's title, state and duration, shown until the meeting detail page is mounted in its place. */
export function MeetingDetailFallback({ meeting }: { meeting: Meeting }) {
  const navigate = useNavigate();
  return (
    <div className="flex h-screen flex-col gap-4 p-8" data-testid="meeting-detail" data-status={meeting.status}>
      <Button variant="ghost" size="sm" className="self-start" onClick={() => void navigate("/")}>
        <ArrowLeft className="h-4 w-4" aria-hidden /> Dashboard
      </Button>
      <h1 className="text-xl font-semibold">{meeting.title}</h1>
      <div className="flex items-center gap-3 text-sm">
        <Badge variant={meeting.status === "completed" ? "success" : "secondary"}>{STATUS_LABELS[meeting.status] ?? meeting.status}</Badge>
        {meeting.duration_seconds != null && <span data-testid="meeting-duration">{formatClock(meeting.duration_seconds * 1000)}</span>}
      </div>
    </div>
  );
}
