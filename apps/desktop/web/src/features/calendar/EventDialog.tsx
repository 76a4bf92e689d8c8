import { useMemo, useState } from "react";
import { formatTime } from "../../lib/format";
import { Toasts } from "../../stores/toastStore";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Textarea } from "../../ui";
import { DueDatePicker } from "../tasks";
import { useCalendarStore } from "./calendarStore";
import { spanFromFields, timeField, type SpanFields } from "./eventSpan";
import type { CalendarItem } from "./types";

export type EventDialogTarget =
  | { mode: "new"; start: Date; end: Date }
  | { mode: "edit"; item: CalendarItem };

export function EventDialog({ target, onClose }: { target: EventDialogTarget | null; onClose: () => void }) {
  return (
    <Dialog open={target !== null} onOpenChange={(open) => !open && onClose()}>
      {target && <EventDialogBody key={target.mode === "edit" ? target.item.key : target.start.getTime()} target={target} onClose={onClose} />}
    </Dialog>
  );
}

function EventDialogBody({ target, onClose }: { target: EventDialogTarget; onClose: () => void }) {
  const editing = target.mode === "edit" ? target.item : null;
  const initial = useMemo(() => {
    const start = editing ? editing.start : (target as { start: Date }).start;
    const end = editing ? editing.end : (target as { end: Date }).end;
    return { fields: { date: start, start: timeField(start), end: timeField(end) } as SpanFields, start, end };
  }, [editing, target]);
  const [title, setTitle] = useState(editing && editing.title !== "Untitled" ? editing.title : "");
  const [notes, setNotes] = useState(editing?.notes ?? "");
  const [fields, setFields] = useState<SpanFields>(initial.fields);
  const [saving, setSaving] = useState(false);
  const events = useCalendarStore((state) => state.events);
  const span = spanFromFields(fields, editing ? initial : undefined);

  const overlapping = span
    ? events.filter((event) => event.id !== editing?.eventId && event.endsAt > span.start && event.startsAt < span.end)
    : [];

  const save = async () => {
    if (!title.trim() || saving) return;
    if (!span) {
      Toasts.warning("Add a start time", "Enter the time the event starts, as hours and minutes (09:30).");
      return;
    }
    setSaving(true);
    try {
      const store = useCalendarStore.getState();
      if (editing?.eventId) {
        const saved = await store.updateEvent(editing.eventId, {
          title: title.trim(),
          notes: notes.trim() || null,
          startsAt: span.start,
          endsAt: span.end,
        });
        if (!saved) throw new Error("Unknown error");
        Toasts.success("Event updated");
      } else {
        await store.addEvent({ title: title.trim(), notes: notes.trim() || undefined, startsAt: span.start, endsAt: span.end });
        Toasts.success("Saved to Velmor", "Stays on your Velmor calendar.");
      }
      onClose();
    } catch (error) {
      Toasts.error("Couldn't save event", error instanceof Error && error.message ? error.message : "Unknown error");
    } finally {
      setSaving(false);
    }
  };

  return (
    <DialogContent>
      <DialogHeader>
        <DialogTitle>{editing ? "Edit event" : "New event"}</DialogTitle>
        <DialogDescription className="sr-only">{editing ? "Change this event" : "Add an event to your calendar"}</DialogDescription>
      </DialogHeader>
      <form
        className="flex flex-col gap-3"
        onSubmit={(submit) => {
          submit.preventDefault();
          void save();
        }}
      >
        <Input autoFocus placeholder="Add a title" aria-label="Title" value={title} onChange={(change) => setTitle(change.target.value)} />
        <div className="flex flex-wrap items-center gap-2">
          <DueDatePicker
            value={fields.date}
            placeholder="Date"
            size="sm"
            onChange={(date) => date && setFields((current) => ({ ...current, date }))}
          />
          <Input
            type="time"
            aria-label="Start time"
            className="w-28"
            value={fields.start}
            onChange={(change) => setFields((current) => ({ ...current, start: change.target.value }))}
          />
          <span className="text-muted">–</span>
          <Input
            type="time"
            aria-label="End time"
            className="w-28"
            value={fields.end}
            onChange={(change) => setFields((current) => ({ ...current, end: change.target.value }))}
          />
        </div>
        {span && overlapping.length > 0 && (
          <p className="text-xs text-warning" role="status">
            You also have {overlapping[0].title || "an event"}
            {overlapping.length > 1 ? ` +${overlapping.length - 1} more` : ""} at {formatTime(overlapping[0].startsAt)}.
          </p>
        )}
        <Textarea
          placeholder="Notes (optional)"
          aria-label="Notes"
          value={notes}
          onChange={(change) => setNotes(change.target.value)}
        />
        {!editing && <p className="text-xs text-muted">Saved to your Velmor calendar — not pushed to Google or Outlook.</p>}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={onClose}>Cancel</Button>
          <Button type="submit" variant="accent" disabled={!title.trim() || saving}>
            {editing ? "Save" : "Add event"}
          </Button>
        </div>
      </form>
    </DialogContent>
  );
}
