import { Check, Circle, Loader2, SlidersHorizontal, X } from "lucide-react";
import { useState } from "react";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { Button, Switch } from "../../ui";
import { calendarSwitchOn, isEmailItem, isPending, type ActionItemDraft, type Priority } from "./actionDrafts";
import { hasTimeOfDay, defaultCalendarSlot } from "./dueDates";
import type { MeetingDetailSlots } from "./services";

const PRIORITY_DOT: Record<Priority, string> = { high: "bg-danger", medium: "bg-warning", low: "bg-muted" };

export interface ActionItemRowProps {
  draft: ActionItemDraft;
  recipientAddress: string | null;
  drafting: boolean;
  onChange: (draft: ActionItemDraft) => void;
  onAccept: () => void;
  onSend: () => void;
  onDismiss: () => void;
  DueDatePicker: MeetingDetailSlots["DueDatePicker"];
}

function blockTime(due: Date): Date {
  return hasTimeOfDay(due) ? due : defaultCalendarSlot(due);
}

export function ActionItemRow({ draft, recipientAddress, drafting, onChange, onAccept, onSend, onDismiss, DueDatePicker }: ActionItemRowProps) {
  const [optionsOpen, setOptionsOpen] = useState(false);
  const { item } = draft;
  const email = isEmailItem(item);
  const pending = isPending(draft);

  let detail: string | null = null;
  if (draft.applied && email) detail = "Email sent";
  else if (draft.applied) {
    const parts = [];
    if (draft.destinations.task) parts.push("Task created");
    if (draft.destinations.calendar && draft.dueAt) {
      const at = blockTime(draft.dueAt);
      parts.push(`${relativeDayLabel(at)} ${formatTime(at)}`);
    }
    detail = parts.join(" · ") || null;
  } else if (email) detail = `Email to ${item.recipient_name || recipientAddress || "someone"}`;
  else detail = [item.proposed_owner, draft.dueAt && relativeDayLabel(draft.dueAt)].filter(Boolean).join(" · ") || null;

  return (
    <li className="flex flex-col gap-2 rounded-md border border-border p-3" data-testid="action-item" data-state={draft.applied ? "accepted" : draft.dismissed ? "dismissed" : "pending"}>
      <div className="flex items-start gap-2">
        {draft.applied ? <Check className="mt-0.5 h-4 w-4 text-success" aria-label="Accepted" /> : draft.dismissed ? <X className="mt-0.5 h-4 w-4 text-muted" aria-label="Dismissed" /> : <Circle className="mt-0.5 h-4 w-4 text-muted" aria-label="Open" />}
        <div className="min-w-0 flex-1">
          <p className={mergeClasses("flex items-center gap-2 text-sm", draft.dismissed && "text-muted line-through")}>
            {item.title}
            <span className={mergeClasses("inline-block h-2 w-2 rounded-full", PRIORITY_DOT[draft.priority])} aria-label={`${draft.priority} priority`} />
          </p>
          {detail && <p className="text-xs text-muted">{detail}</p>}
          {pending && email && !item.recipient_email && !recipientAddress && (
            <p className="text-xs text-muted">No address on file — you'll add the recipient when drafting.</p>
          )}
        </div>
        {pending && (
          <div className="flex items-center gap-1">
            {!email && (
              <Button variant="ghost" size="iconSm" title={optionsOpen ? "Hide options" : "Due date + destinations"} aria-label={optionsOpen ? "Hide options" : "Due date + destinations"} onClick={() => setOptionsOpen(!optionsOpen)}>
                <SlidersHorizontal className="h-4 w-4" aria-hidden />
              </Button>
            )}
            <Button size="sm" disabled={drafting} onClick={email ? onSend : onAccept}>
              {drafting && <Loader2 className="h-3 w-3 animate-spin" aria-hidden />}
              {email ? (drafting ? "Drafting…" : "Send") : "Accept"}
            </Button>
            <Button variant="ghost" size="iconSm" aria-label="Dismiss" disabled={drafting} onClick={onDismiss}>
              <X className="h-4 w-4" aria-hidden />
            </Button>
          </div>
        )}
      </div>
      {pending && !email && optionsOpen && (
        <div className="flex flex-col gap-3 border-t border-border pt-3 text-sm">
          {item.source_quote && <blockquote className="border-l-2 border-border pl-2 text-xs italic text-muted">{item.source_quote}</blockquote>}
          <div className="flex flex-wrap items-center gap-3">
            <span className="text-xs text-muted">Due</span>
            <DueDatePicker size="sm" value={draft.dueAt} placeholder="Pick a date" onChange={(dueAt) => onChange({ ...draft, dueAt })} />
            <select
              aria-label="Priority"
              className="rounded-md border border-border bg-surface px-2 py-1 text-xs"
              value={draft.priority}
              onChange={(e) => onChange({ ...draft, priority: e.target.value as Priority })}
            >
              <option value="high">high</option>
              <option value="medium">medium</option>
              <option value="low">low</option>
            </select>
          </div>
          <Destination
            label="Create task"
            hint="Add to your Tasks list"
            checked={draft.destinations.task}
            onChange={(task) => onChange({ ...draft, destinations: { ...draft.destinations, task } })}
          />
          <Destination
            label="Add to calendar"
            hint={draft.dueAt ? `Block on ${relativeDayLabel(blockTime(draft.dueAt))} at ${formatTime(blockTime(draft.dueAt))}` : "Pick a date first"}
            checked={calendarSwitchOn(draft)}
            disabled={!draft.dueAt}
            onChange={(calendar) => onChange({ ...draft, destinations: { ...draft.destinations, calendar } })}
          />
        </div>
      )}
    </li>
  );
}

function Destination({ label, hint, checked, disabled, onChange }: { label: string; hint: string; checked: boolean; disabled?: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className="flex items-center justify-between gap-3">
      <span>
        <span className="block text-sm">{label}</span>
        <span className="block text-xs text-muted">{hint}</span>
      </span>
      <Switch checked={checked} disabled={disabled} onCheckedChange={onChange} aria-label={label} />
    </label>
  );
}
