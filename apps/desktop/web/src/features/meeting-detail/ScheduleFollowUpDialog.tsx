import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Label, ReadFailure, Switch, Textarea } from "../../ui";
import { addMinutes, fromDateTimeLocalValue, nextWeekdayNineAm, toDateTimeLocalValue } from "./dueDates";
import { OutsideLink } from "./ResearchPanel";
import type { CalendarConnectionLike, CalendarProvider, MeetingDetailServices } from "./services";

const PROVIDER_LABEL: Record<CalendarProvider, string> = { google: "Google", outlook: "Outlook" };

/** The attendee text split at commas and semicolons, trimmed, empties dropped. */
export function parseAttendees(text: string): string[] {
  return text
    .split(/[,;]/)
    .map((a) => a.trim())
    .filter(Boolean);
}

export interface ScheduleFollowUpDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  meetingId: string;
  defaultTitle: string;
  defaultNotes: string;
  services: Pick<MeetingDetailServices, "listCalendarConnections" | "canWriteCalendar" | "createExternalEvent" | "isNotConnectedError">;
}

export function ScheduleFollowUpDialog({ open, onOpenChange, meetingId, defaultTitle, defaultNotes, services }: ScheduleFollowUpDialogProps) {
  const navigate = useNavigate();
  const [title, setTitle] = useState(defaultTitle);
  const [start, setStart] = useState("");
  const [end, setEnd] = useState("");
  const [notes, setNotes] = useState(defaultNotes);
  const [attendees, setAttendees] = useState("");
  const [invites, setInvites] = useState(false);
  // The writable connections as read; a failed read is shown as one, never as "no account".
  const [read, setRead] = useState<ReadOutcome<CalendarConnectionLike[]>>(readLoading);
  const [provider, setProvider] = useState<CalendarProvider | null>(null);
  const [busy, setBusy] = useState(false);
  const [created, setCreated] = useState<{ link: string | null } | null>(null);
  const [reconnect, setReconnect] = useState<CalendarProvider | null>(null);
  const answers = useAnswerGuard(open);
  const connections = read.state === "ready" ? read.data : null;

  function loadConnections() {
    const current = answers.latest();
    setRead(readLoading);
    services.listCalendarConnections().then(
      (all) => {
        if (!current()) return;
        const writable = all.filter(services.canWriteCalendar);
        setRead(readReady(writable));
        setProvider(writable[0]?.provider ?? null);
      },
      (error: unknown) => current() && setRead(readFailed(error)),
    );
  }

  useEffect(() => {
    if (!open) return;
    const first = nextWeekdayNineAm();
    setTitle(defaultTitle);
    setStart(toDateTimeLocalValue(first));
    setEnd(toDateTimeLocalValue(addMinutes(first, 30)));
    setNotes(defaultNotes);
    setAttendees("");
    setInvites(false);
    setCreated(null);
    setReconnect(null);
    setProvider(null);
    loadConnections();
    // Only a new opening resets the fields.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  function changeStart(value: string) {
    setStart(value);
    const s = fromDateTimeLocalValue(value);
    const e = fromDateTimeLocalValue(end);
    if (s && e && e.getTime() <= s.getTime()) setEnd(toDateTimeLocalValue(addMinutes(s, 30)));
  }

  function changeEnd(value: string) {
    const s = fromDateTimeLocalValue(start);
    const e = fromDateTimeLocalValue(value);
    setEnd(s && e && e.getTime() <= s.getTime() ? toDateTimeLocalValue(addMinutes(s, 30)) : value);
  }

  async function create() {
    const startsAt = fromDateTimeLocalValue(start);
    const endsAt = fromDateTimeLocalValue(end);
    if (!title.trim()) return Toasts.warning("Add a title", "What's the meeting about?");
    if (!startsAt || !endsAt) return Toasts.warning("Invalid time", "Pick a valid start and end.");
    if (endsAt.getTime() <= startsAt.getTime()) return Toasts.warning("End must be after start", "Adjust the times.");
    if (!provider) return Toasts.warning("No provider selected", "Connect Google or Outlook first.");
    const people = parseAttendees(attendees);
    setBusy(true);
    try {
      // Empty notes and no attendees are left out of the request, not sent as null and [].
      const result = await services.createExternalEvent(provider, {
        title: title.trim(),
        startsAt,
        endsAt,
        ...(notes.trim() ? { notes: notes.trim() } : {}),
        ...(people.length > 0 ? { attendees: people } : {}),
        meetingId,
        sendInvites: invites,
      });
      setCreated({ link: result.htmlLink });
      const sent = people.length > 0 && invites ? " — invites sent" : "";
      Toasts.success("Follow-up scheduled", `Added to your ${PROVIDER_LABEL[provider]} calendar${sent}.`);
    } catch (error) {
      if (services.isNotConnectedError(error)) setReconnect(provider);
      else Toasts.error("Couldn't create event", errorMessage(error));
    } finally {
      setBusy(false);
    }
  }

  const openSettings = (
    <Button
      variant="outline"
      size="sm"
      onClick={() => {
        onOpenChange(false);
        navigate("/settings");
      }}
    >
      Open Settings
    </Button>
  );
  const selected = connections?.find((c) => c.provider === provider) ?? null;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Schedule follow-up meeting</DialogTitle>
          <DialogDescription>Creates a calendar event linked back to this meeting.</DialogDescription>
        </DialogHeader>
        {created ? (
          <div className="flex flex-col gap-2" data-testid="event-created">
            <p className="font-medium">Event created</p>
            <p className="text-sm text-muted">It's on your calendar.</p>
            {created.link && <OutsideLink url={created.link}>Open event</OutsideLink>}
          </div>
        ) : (
          <div className="flex flex-col gap-3">
            {read.state === "failed" && (
              <ReadFailure title="Couldn't load your calendar accounts" reason={read.error} retry={loadConnections} compact />
            )}
            {connections !== null && connections.length === 0 && (
              <div className="rounded-md border border-warning/40 p-3 text-sm">
                <p className="font-medium">No calendar account connected</p>
                <p className="text-muted">Connect Google or Outlook in Settings → Integrations to create events on your calendar.</p>
                {openSettings}
              </div>
            )}
            {reconnect && (
              <div className="rounded-md border border-warning/40 p-3 text-sm">
                <p className="font-medium">{PROVIDER_LABEL[reconnect]} needs to be reconnected</p>
                <p className="text-muted">Permissions lost or access revoked. Reconnect in Settings → Integrations.</p>
                {openSettings}
              </div>
            )}
            {selected && connections && connections.length === 2 && (
              <p className="flex items-center gap-2 text-xs text-muted">
                Creating on {selected.email} via {PROVIDER_LABEL[selected.provider]}
                <Button variant="ghost" size="sm" onClick={() => setProvider(provider === "google" ? "outlook" : "google")}>
                  Switch
                </Button>
              </p>
            )}
            {selected && connections && connections.length === 1 && (
              <p className="text-xs text-muted">
                Creating on {selected.email} ({PROVIDER_LABEL[selected.provider]})
              </p>
            )}
            <Field label="Title" id="fu-title">
              <Input id="fu-title" value={title} onChange={(e) => setTitle(e.target.value)} />
            </Field>
            <div className="grid grid-cols-2 gap-2">
              <Field label="Starts" id="fu-start">
                <Input id="fu-start" type="datetime-local" value={start} onChange={(e) => changeStart(e.target.value)} />
              </Field>
              <Field label="Ends" id="fu-end">
                <Input id="fu-end" type="datetime-local" value={end} onChange={(e) => changeEnd(e.target.value)} />
              </Field>
            </div>
            <Field label="Attendees (optional)" id="fu-attendees">
              <Input id="fu-attendees" placeholder="alex@company.com, sam@partner.io" value={attendees} onChange={(e) => setAttendees(e.target.value)} />
            </Field>
            {attendees.trim() && (
              <label className="flex items-start justify-between gap-3 text-sm">
                <span>
                  Email invites to attendees
                  <span className="block text-xs text-muted">Off by default — event lands on your calendar but no notification goes out.</span>
                </span>
                <Switch checked={invites} onCheckedChange={setInvites} aria-label="Email invites to attendees" />
              </label>
            )}
            <Field label="Notes (optional)" id="fu-notes">
              <Textarea id="fu-notes" rows={6} value={notes} onChange={(e) => setNotes(e.target.value)} />
            </Field>
          </div>
        )}
        <div className="mt-4 flex justify-end gap-2">
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            {created ? "Close" : "Cancel"}
          </Button>
          {!created && (
            <Button onClick={() => void create()} disabled={busy || !provider}>
              {busy ? "Creating…" : "Create event"}
            </Button>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}

function Field({ label, id, children }: { label: string; id: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}
