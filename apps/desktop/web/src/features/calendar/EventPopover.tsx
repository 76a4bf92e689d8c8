import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { formatTime } from "../../lib/format";
import { Badge, Button } from "../../ui";
import { useNewRecordingStore } from "../recording";
import { SOURCE_LABELS } from "./calendarItems";
import { useCalendarStore } from "./calendarStore";
import { looksLikeOnlineMeeting, meetingLinkHostLabel, openMeetingLink } from "./meetingLinks";
import type { CalendarItem, CalendarSourceKey } from "./types";

export const RECORD_CLICK_GUARD_MS = 800;

/** "Open & Record": opens the link when there is one and the new-recording dialog; ignores repeats for 800 ms. */
export function useOpenAndRecord(onDone?: () => void) {
  const [busy, setBusy] = useState(false);
  const guard = useRef(false);
  return {
    busy,
    run: (title: string, meetingUrl: string | null | undefined) => {
      if (guard.current) return;
      guard.current = true;
      setBusy(true);
      setTimeout(() => {
        guard.current = false;
        setBusy(false);
      }, RECORD_CLICK_GUARD_MS);
      if (meetingUrl) void openMeetingLink(meetingUrl);
      useNewRecordingStore.getState().open(title);
      onDone?.();
    },
  };
}

/** What the popover of one block, bar or row shows and offers. */
export function EventPopoverBody({ item, onEdit, onClose }: { item: CalendarItem; onEdit: () => void; onClose: () => void }) {
  const navigate = useNavigate();
  const record = useOpenAndRecord(onClose);
  const recording = item.status === "recording";
  const ownEvent = item.kind === "event" && item.sourceKey === "velmor" && item.eventId;
  const when = item.allDay ? "All day" : recording ? "In progress" : `${formatTime(item.start)} – ${formatTime(item.end)}`;
  const offerRecord = Boolean(item.meetingUrl) || looksLikeOnlineMeeting(item);

  return (
    <div className="flex flex-col gap-2" data-testid="event-popover">
      <h3 className="text-sm font-semibold">{item.title}</h3>
      <p className="text-xs text-muted">{when}</p>
      <div className="flex flex-wrap gap-1">
        <Badge variant="outline">{SOURCE_LABELS[item.sourceKey as CalendarSourceKey] ?? item.sourceKey}</Badge>
        {recording && <Badge variant="accent">Live</Badge>}
        {item.status === "processing" && <Badge variant="secondary">Processing</Badge>}
        {item.status === "failed" && <Badge variant="danger">Failed</Badge>}
        {item.syncState === "local_only" && <Badge variant="warning">Not synced</Badge>}
      </div>
      {item.notes && <p className="line-clamp-4 text-xs whitespace-pre-line text-muted">{item.notes}</p>}
      <div className="flex flex-wrap gap-2 pt-1">
        {item.meetingId && (
          <Button size="sm" variant="secondary" onClick={() => navigate(`/meeting/${item.meetingId}`)}>
            Open recording
          </Button>
        )}
        {offerRecord && (
          <Button
            size="sm"
            variant="accent"
            disabled={record.busy}
            title={item.meetingUrl ? `Open ${meetingLinkHostLabel(item.meetingUrl)} and start recording` : "Start recording this meeting"}
            onClick={() => record.run(item.title, item.meetingUrl)}
          >
            Open &amp; Record
          </Button>
        )}
        {ownEvent && (
          <>
            <Button size="sm" variant="outline" onClick={onEdit}>Edit</Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                onClose();
                void useCalendarStore.getState().deleteEvent(item.eventId!);
              }}
            >
              Delete
            </Button>
          </>
        )}
      </div>
    </div>
  );
}
