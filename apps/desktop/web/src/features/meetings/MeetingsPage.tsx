// Route "meetings": every recording, grouped by date, with a filter, a search and the
// actions of each meeting.
import { CheckCircle2, Circle, Mic, MoreHorizontal, PauseCircle, Search, SlidersHorizontal } from "lucide-react";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { readOfStore } from "../../lib/read";
import { Toasts } from "../../stores/toastStore";
import {
  Badge,
  Button,
  Card,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  Popover,
  PopoverContent,
  PopoverTrigger,
  ReadView,
  Tabs,
  TabsList,
  TabsTrigger,
} from "../../ui";
import {
  groupMeetings,
  isActiveMeeting,
  isRecordedMeeting,
  meetingCountLabel,
  meetingDate,
  meetingMinutes,
  meetingStats,
  visibleMeetings,
  type MeetingFilter,
} from "./meetingDerived";
import { useMeetingStore } from "./meetingStore";
import type { Meeting } from "./meetingTypes";

const TITLE_LIMIT = 200;

export interface MeetingsPageSlots {
  /** The share dialog of the sharing area, for one meeting. */
  shareDialog: (props: { meeting: Meeting; onClose: () => void }) => ReactNode;
}

export function MeetingsPage({ shareDialog }: MeetingsPageSlots) {
  const { meetings, isLoading, loaded, loadError, loadMeetings } = useMeetingStore();
  const [filter, setFilter] = useState<MeetingFilter>("All");
  const [query, setQuery] = useState("");
  const [renaming, setRenaming] = useState<Meeting | null>(null);
  const [deleting, setDeleting] = useState<Meeting | null>(null);
  const [sharing, setSharing] = useState<Meeting | null>(null);

  useEffect(() => void loadMeetings(), [loadMeetings]);
  // Emptied under the page (another workspace, another user): read the new list.
  const unread = !loaded && !isLoading && !loadError;
  useEffect(() => {
    if (unread) void loadMeetings();
  }, [unread, loadMeetings]);
  const read = readOfStore(meetings, { loading: !loaded, error: loadError });

  const groups = useMemo(() => groupMeetings(visibleMeetings(meetings, filter, query)), [meetings, filter, query]);
  // Figures of a list that was not read would be zeros that are not true.
  const stats = read.state === "ready" ? meetingStats(meetings) : null;

  return (
    <div className="flex flex-col gap-6">
      <div className="grid grid-cols-3 gap-4">
        <StatCard label="Recordings" value={stats?.recordings} hint={stats ? `${stats.minutesCaptured} min captured` : "min captured"} />
        <StatCard label="Active" value={stats?.active} hint="recording or processing" />
        <StatCard label="With transcripts" value={stats?.recordings} hint="searchable" />
      </div>
      <div className="flex items-center gap-3">
        <div className="relative flex-1">
          <Search className="absolute left-3 top-2.5 h-4 w-4 text-muted" aria-hidden />
          <Input
            className="pl-9"
            placeholder="Search by title or description…"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
        </div>
        <Tabs value={filter} onValueChange={(value) => setFilter(value as MeetingFilter)}>
          <TabsList>
            {(["All", "Active", "Recorded"] as const).map((value) => (
              <TabsTrigger key={value} value={value}>
                {value}
              </TabsTrigger>
            ))}
          </TabsList>
        </Tabs>
        <Button variant="outline" size="sm">
          <SlidersHorizontal className="h-4 w-4" aria-hidden /> Filters
        </Button>
      </div>

      <ReadView
        read={read}
        failureTitle="Couldn't load meetings"
        retry={() => void loadMeetings()}
        loading={<p className="text-sm text-muted">Loading meetings…</p>}
      >
        {() =>
          groups.length === 0 ? (
            <div className="py-12 text-center">
              <h2 className="font-semibold">{meetings.length === 0 ? "No meetings yet" : "No meetings match"}</h2>
              <p className="text-sm text-muted">
                {meetings.length === 0 ? "Start a recording from the dashboard to see it here." : "Try a different search or filter."}
              </p>
            </div>
          ) : (
            groups.map((group) => (
              <section key={group.label} className="flex flex-col gap-2">
                <h2 className="flex items-baseline gap-2 text-sm font-semibold">
                  {group.label} <span className="text-xs font-normal text-muted">{meetingCountLabel(group.meetings.length)}</span>
                </h2>
                {group.meetings.map((meeting) => (
                  <MeetingRow
                    key={meeting.id}
                    meeting={meeting}
                    onRename={() => setRenaming(meeting)}
                    onShare={() => setSharing(meeting)}
                    onDelete={() => setDeleting(meeting)}
                  />
                ))}
              </section>
            ))
          )
        }
      </ReadView>
      {renaming && <RenameDialog meeting={renaming} onClose={() => setRenaming(null)} />}
      {deleting && <DeleteDialog meeting={deleting} onClose={() => setDeleting(null)} />}
      {sharing && shareDialog({ meeting: sharing, onClose: () => setSharing(null) })}
    </div>
  );
}

function StatCard({ label, value, hint }: { label: string; value: number | undefined; hint: string }) {
  return (
    <Card className="p-4">
      <p className="text-xs text-muted">{label}</p>
      <p className="text-2xl font-semibold">{value ?? "–"}</p>
      <p className="text-xs text-muted">{hint}</p>
    </Card>
  );
}

const STATUS_BADGES: Partial<Record<Meeting["status"], { label: string; variant: "danger" | "warning" | "secondary" | "outline" }>> = {
  recording: { label: "Recording", variant: "danger" },
  paused: { label: "Paused · tap to resume", variant: "warning" },
  processing: { label: "Processing", variant: "secondary" },
  failed: { label: "Failed", variant: "danger" },
  scheduled: { label: "Scheduled", variant: "outline" },
};

function RowIcon({ meeting }: { meeting: Meeting }) {
  if (isRecordedMeeting(meeting)) return <CheckCircle2 className="h-4 w-4 text-success" aria-hidden />;
  if (meeting.status === "paused") return <PauseCircle className="h-4 w-4 text-warning" aria-hidden />;
  if (isActiveMeeting(meeting)) return <Mic className="h-4 w-4 text-danger" aria-hidden />;
  return <Circle className="h-4 w-4 text-muted" aria-hidden />;
}

function MeetingRow({
  meeting,
  onRename,
  onShare,
  onDelete,
}: {
  meeting: Meeting;
  onRename: () => void;
  onShare: () => void;
  onDelete: () => void;
}) {
  const navigate = useNavigate();
  const date = meetingDate(meeting);
  const minutes = meetingMinutes(meeting);
  const badge = STATUS_BADGES[meeting.status];
  return (
    <div
      role="link"
      tabIndex={0}
      data-highlight-id={meeting.id}
      className="flex cursor-pointer items-center gap-3 rounded-lg border border-border bg-surface px-4 py-3 hover:bg-surface-raised"
      onClick={() => void navigate(`/meeting/${meeting.id}`)}
      onKeyDown={(event) => event.key === "Enter" && void navigate(`/meeting/${meeting.id}`)}
    >
      <RowIcon meeting={meeting} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-medium">{meeting.title}</span>
          {badge && (
            <Badge variant={badge.variant} className={meeting.status === "recording" ? "animate-pulse" : undefined}>
              {badge.label}
            </Badge>
          )}
        </div>
        <p className="text-xs text-muted">
          {Number.isNaN(date.getTime()) ? "" : `${relativeDayLabel(date)} · ${formatTime(date)}`}
          {minutes !== null && ` · ${minutes}m`}
        </p>
      </div>
      {isRecordedMeeting(meeting) && <Badge variant="outline">Transcript</Badge>}
      <div onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
        <Popover>
          <PopoverTrigger asChild>
            <Button variant="ghost" size="iconSm" aria-label="Meeting actions">
              <MoreHorizontal className="h-4 w-4" aria-hidden />
            </Button>
          </PopoverTrigger>
          <PopoverContent align="end" className="flex w-48 flex-col p-1">
            <Button variant="ghost" size="sm" className="justify-start" onClick={onRename}>
              Rename
            </Button>
            <Button variant="ghost" size="sm" className="justify-start" onClick={onShare}>
              Share with people
            </Button>
            <Button variant="ghost" size="sm" className="justify-start text-danger" onClick={onDelete}>
              Delete
            </Button>
          </PopoverContent>
        </Popover>
      </div>
    </div>
  );
}

function RenameDialog({ meeting, onClose }: { meeting: Meeting; onClose: () => void }) {
  const renameMeeting = useMeetingStore((state) => state.renameMeeting);
  const [title, setTitle] = useState(meeting.title ?? "");
  const [saving, setSaving] = useState(false);
  const trimmed = title.trim();
  const canSave = !saving && trimmed !== "" && trimmed !== (meeting.title ?? "");

  async function save() {
    if (!canSave) return;
    setSaving(true);
    const outcome = await renameMeeting(meeting.id, trimmed);
    setSaving(false);
    if (!outcome.ok) {
      Toasts.error("Couldn't rename meeting", outcome.error);
      return;
    }
    onClose();
    Toasts.success("Meeting renamed", `Now "${trimmed}".`);
  }

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Rename meeting</DialogTitle>
          <DialogDescription>Give this meeting a clearer name.</DialogDescription>
        </DialogHeader>
        <Input
          autoFocus
          maxLength={TITLE_LIMIT}
          value={title}
          onChange={(event) => setTitle(event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && void save()}
        />
        <div className="mt-4 flex justify-end">
          <Button disabled={!canSave} onClick={() => void save()}>
            {saving ? "Saving…" : "Save"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}

function DeleteDialog({ meeting, onClose }: { meeting: Meeting; onClose: () => void }) {
  const deleteMeeting = useMeetingStore((state) => state.deleteMeeting);
  async function remove() {
    const outcome = await deleteMeeting(meeting.id);
    onClose();
    if (outcome.ok) Toasts.success("Meeting deleted", `"${meeting.title}" was removed.`);
    else Toasts.error("Couldn't delete meeting", outcome.error || "Please try again.");
  }
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Delete this meeting?</DialogTitle>
          <DialogDescription>
            {meeting.title} and its transcript, summary, and action items will be permanently deleted. This can't be undone.
          </DialogDescription>
        </DialogHeader>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={() => void remove()}>
            Delete
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
