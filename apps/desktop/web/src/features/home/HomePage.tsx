import { Pause, Play, TriangleAlert } from "lucide-react";
import { useEffect, type ComponentType } from "react";
import { Link, useNavigate } from "react-router";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { readOfStore, useRead, type ReadOutcome } from "../../lib/read";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ReadView } from "../../ui";
import { useMeetingStore, type Meeting } from "../meetings";
import { loadActionItems, PriorityDot, type ActionItem } from "../tasks";
import { UpcomingPanel } from "./UpcomingPanel";

const OPEN_ITEMS_SHOWN = 6;
const RECENT_SHOWN = 4;
const RECENT_STATUSES = new Set(["completed", "failed", "paused"]);

/** Whole minutes of a recording, at least one. */
export function recordedMinutes(durationSeconds: number): number {
  return Math.max(1, Math.round(durationSeconds / 60));
}

export interface HomePageSlots {
  /** The knowledge area's note that it learned something about the user to review. */
  PendingFactsBanner: ComponentType;
}

const readOpenItems = () => loadActionItems({ limit: OPEN_ITEMS_SHOWN, states: ["pending", "accepted"] });

export function HomePage({ PendingFactsBanner }: HomePageSlots) {
  const { read: items, retry: retryItems } = useRead("open-items", readOpenItems);
  const meetings = useMeetingStore((state) => state.meetings);
  const meetingsLoaded = useMeetingStore((state) => state.loaded);
  const meetingsError = useMeetingStore((state) => state.loadError);

  useEffect(() => void useMeetingStore.getState().loadMeetings(), []);

  const recent = meetings.filter((meeting) => RECENT_STATUSES.has(meeting.status)).slice(0, RECENT_SHOWN);

  return (
    <div className="flex flex-col gap-6" data-testid="home-page">
      <PendingFactsBanner />
      <UpcomingPanel />
      <OpenActionItems read={items} retry={retryItems} />
      <Card>
        <CardHeader className="flex flex-row items-center justify-between">
          <CardTitle>Recent recordings</CardTitle>
          <Button size="sm" variant="ghost" asChild>
            <Link to="/meetings">View all </Link>
          </Button>
        </CardHeader>
        <CardContent>
          <ReadView
            read={readOfStore(recent, { loading: !meetingsLoaded, error: meetingsError })}
            compact
            failureTitle="Couldn't load your recordings"
            retry={() => void useMeetingStore.getState().loadMeetings()}
          >
            {(recent) =>
              recent.length === 0 ? (
                <p className="text-sm text-muted">No recordings yet. Start one above.</p>
              ) : (
                <div className="grid gap-3 md:grid-cols-2">
                  {recent.map((meeting) => (
                    <RecordingTile key={meeting.id} meeting={meeting} />
                  ))}
                </div>
              )
            }
          </ReadView>
        </CardContent>
      </Card>
    </div>
  );
}

function OpenActionItems({ read, retry }: { read: ReadOutcome<ActionItem[]>; retry: () => void }) {
  const navigate = useNavigate();
  return (
    <Card>
      <CardHeader className="flex flex-row items-center justify-between">
        <div>
          <CardTitle>Open action items</CardTitle>
          <CardDescription>Things to follow up on from your recent meetings</CardDescription>
        </div>
        <Button size="sm" variant="ghost" asChild>
          <Link to="/tasks">View all</Link>
        </Button>
      </CardHeader>
      <CardContent>
        <ReadView read={read} compact failureTitle="Couldn't load your action items" retry={retry} loading={<p className="text-sm text-muted">Loading…</p>}>
          {(items) =>
            items.length === 0 ? (
              <p className="text-sm text-muted">No open action items. Record a meeting to surface some.</p>
            ) : (
              <ul className="flex flex-col divide-y divide-border">
                {items.map((item) => (
                  <li key={item.id}>
                    <button
                      type="button"
                      className="flex w-full items-center gap-2 py-2 text-left text-sm hover:bg-surface-raised"
                      onClick={() => item.meeting_id && navigate(`/meeting/${item.meeting_id}`)}
                    >
                      <span className="flex-1 truncate">{item.title}</span>
                      <PriorityDot priority={item.priority} />
                      <span className="text-xs text-muted">{item.meetings?.title || "Untitled meeting"}</span>
                      {item.proposed_due_at && <span className="text-xs text-muted">{relativeDayLabel(new Date(item.proposed_due_at))}</span>}
                    </button>
                  </li>
                ))}
              </ul>
            )
          }
        </ReadView>
      </CardContent>
    </Card>
  );
}

function RecordingTile({ meeting }: { meeting: Meeting }) {
  const navigate = useNavigate();
  const started = new Date(meeting.recording_started_at ?? meeting.starts_at ?? meeting.created_at ?? Date.now());
  const seconds = meeting.duration_seconds ?? 0;
  const Icon = meeting.status === "failed" ? TriangleAlert : meeting.status === "paused" ? Pause : Play;
  let line: string;
  if (meeting.status === "failed") line = "Didn't finish saving — tap to review";
  else if (meeting.status === "paused") line = `Paused · tap to resume${seconds > 0 ? ` · ${recordedMinutes(seconds)}m so far` : ""}`;
  else line = `${relativeDayLabel(started)} ${formatTime(started)}${seconds > 0 ? ` · ${recordedMinutes(seconds)}m` : ""}`;
  return (
    <button
      type="button"
      onClick={() => navigate(`/meeting/${meeting.id}`)}
      className="flex items-center gap-3 rounded-md border border-border p-3 text-left hover:bg-surface-raised"
    >
      <Icon className="h-4 w-4 shrink-0 text-muted" aria-hidden />
      <span className="min-w-0">
        <span className="block truncate text-sm font-medium">{meeting.title || "Untitled meeting"}</span>
        <span className="block text-xs text-muted">{line}</span>
      </span>
    </button>
  );
}
