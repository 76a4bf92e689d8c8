import { Link2, ShieldCheck } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { readOfStore } from "../../lib/read";
import { Badge, Button, Card, CardContent, ReadView, Skeleton, Tooltip } from "../../ui";
import { meetingLinkHostLabel, MeetingPrepDialog, SOURCE_LABELS, useCalendarStore, useOpenAndRecord, type CalendarEvent } from "../calendar";
import { useNewRecordingStore, VoiceMemoCard } from "../recording";
import { eventMinutes, UPCOMING_DAYS, upcomingMeetings } from "./upcoming";

/** The next week's online meetings with one-tap recording, then the voice memo card. */
export function UpcomingPanel() {
  const events = useCalendarStore((state) => state.events);
  const loaded = useCalendarStore((state) => state.loaded);
  const loadError = useCalendarStore((state) => state.lastError);
  const [prepFor, setPrepFor] = useState<{ id: string; title: string } | null>(null);
  const upcoming = upcomingMeetings(events);

  return (
    <Card data-testid="upcoming-panel">
      <CardContent className="flex flex-col gap-3 pt-5">
        <div className="flex items-center gap-2">
          <Badge variant="accent">Upcoming</Badge>
          <Badge variant="outline">
            <ShieldCheck className="mr-1 h-3 w-3" aria-hidden /> Encrypted at rest
          </Badge>
          <Link to="/calendar" className="ml-auto text-xs text-accent hover:underline">
            Open calendar →
          </Link>
        </div>
        <div>
          <h2 className="text-lg font-semibold">Today and the next {UPCOMING_DAYS} days</h2>
          <p className="text-sm text-muted">
            One tap to record any of these calls — Velmor picks up the title and lets you attach documents before joining.
          </p>
        </div>
        <ReadView
          read={readOfStore(upcoming, { loading: !loaded, error: loadError })}
          compact
          failureTitle="Couldn't load your calendar"
          retry={() => void useCalendarStore.getState().load()}
          loading={
            <div className="flex flex-col gap-2">
              {[0, 1, 2].map((index) => (
                <Skeleton key={index} className="h-12" />
              ))}
            </div>
          }
        >
          {(upcoming) =>
            upcoming.length === 0 ? (
              <EmptyUpcoming noEvents={events.length === 0} />
            ) : (
              <ul className="flex flex-col divide-y divide-border">
                {upcoming.map((event) => (
                  <UpcomingRow key={event.id} event={event} onPrep={() => setPrepFor({ id: event.id, title: event.title || "Untitled event" })} />
                ))}
              </ul>
            )
          }
        </ReadView>
        <VoiceMemoCard />
      </CardContent>
      <MeetingPrepDialog event={prepFor} onClose={() => setPrepFor(null)} />
    </Card>
  );
}

function UpcomingRow({ event, onPrep }: { event: CalendarEvent; onPrep: () => void }) {
  const record = useOpenAndRecord();
  const title = event.title || "Untitled event";
  return (
    <li className="flex items-center gap-3 py-2 text-sm">
      <div className="w-24 shrink-0 text-xs text-muted">
        <div className="font-medium text-foreground">{formatTime(event.startsAt)}</div>
        {relativeDayLabel(event.startsAt)}
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-medium">{title}</span>
          {event.meetingUrl && (
            <Tooltip content="Online meeting link detected">
              <Badge variant="secondary" aria-label="Online meeting link available">
                <Link2 className="mr-1 h-3 w-3" aria-hidden /> link
              </Badge>
            </Tooltip>
          )}
        </div>
        <div className="text-xs text-muted">
          {eventMinutes(event)} min · {SOURCE_LABELS[event.source as keyof typeof SOURCE_LABELS] ?? event.source}
        </div>
      </div>
      <Tooltip content="See what Velmor knows about who you're meeting">
        <Button size="sm" variant="ghost" onClick={onPrep}>Prep</Button>
      </Tooltip>
      <Tooltip
        content={event.meetingUrl ? `Open ${meetingLinkHostLabel(event.meetingUrl)} in your browser and start recording` : "Start recording this meeting"}
      >
        <Button size="sm" variant="accent" disabled={record.busy} onClick={() => record.run(title, event.meetingUrl)}>
          {event.meetingUrl ? "Open & Record" : "Record"}
        </Button>
      </Tooltip>
    </li>
  );
}

function EmptyUpcoming({ noEvents }: { noEvents: boolean }) {
  const recordNow = () => useNewRecordingStore.getState().open();
  return (
    <div className="rounded-md border border-dashed border-border p-4 text-sm">
      <p className="font-medium">{noEvents ? "No calendar connected yet" : `No meetings in the next ${UPCOMING_DAYS} days`}</p>
      <p className="text-muted">
        {noEvents
          ? "Connect Google Calendar or Outlook so your upcoming calls show up here."
          : "You can still record an ad-hoc meeting whenever you need to."}
      </p>
      <div className="mt-3 flex gap-2">
        <Button size="sm" variant="accent" onClick={recordNow}>Record now</Button>
        {noEvents && (
          <Button size="sm" variant="outline" asChild>
            <Link to="/settings">Connect calendar</Link>
          </Button>
        )}
      </div>
    </div>
  );
}
