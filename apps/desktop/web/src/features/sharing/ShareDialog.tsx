import { X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Label, Switch, Textarea } from "../../ui";
import { DueDatePicker } from "../tasks";
import { expiryHasPassed, PAST_EXPIRY, useShareStore } from "./shareStore";
import { checkAddress, shareToasts, type SendTally } from "./shareText";

export interface ShareDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  meetingId: string;
  meetingTitle: string;
}

const RESET_DELAY_MS = 200;

export function ShareDialog({ open, onOpenChange, meetingId, meetingTitle }: ShareDialogProps) {
  const createShare = useShareStore((s) => s.createShare);
  const [chips, setChips] = useState<string[]>([]);
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [scopeSummary, setScopeSummary] = useState(true);
  const [scopeTranscript, setScopeTranscript] = useState(true);
  const [message, setMessage] = useState("");
  const [expiresAt, setExpiresAt] = useState<Date | null>(null);
  const [expiryError, setExpiryError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const sendingRef = useRef(false);

  // Fields go back to the opening state a moment after the dialog closes (after its exit).
  useEffect(() => {
    if (open) return;
    const timer = setTimeout(() => {
      setChips([]);
      setTyped("");
      setError(null);
      setScopeSummary(true);
      setScopeTranscript(true);
      setMessage("");
      setExpiresAt(null);
      setExpiryError(null);
    }, RESET_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open]);

  function addTyped(): boolean {
    const check = checkAddress(typed, chips);
    if (check.ok) {
      setChips([...chips, check.address]);
      setTyped("");
      setError(null);
      return true;
    }
    if (check.error) setError(check.error);
    return false;
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "Enter" || event.key === ",") {
      event.preventDefault();
      addTyped();
    } else if (event.key === "Backspace" && typed === "" && chips.length > 0) {
      setChips(chips.slice(0, -1));
    }
  }

  async function submit() {
    if (sendingRef.current) return;
    const recipients = [...chips];
    if (typed.trim()) {
      const check = checkAddress(typed, []);
      if (!check.ok) {
        if (check.error) setError(check.error);
        return;
      }
      if (!recipients.includes(check.address)) recipients.push(check.address);
    }
    if (recipients.length === 0 || (!scopeSummary && !scopeTranscript)) return;
    // "Today" ends at 17:00: after that, or on a past day, the share would be dead on arrival.
    if (expiryHasPassed(expiresAt)) {
      setExpiryError(PAST_EXPIRY);
      return;
    }
    sendingRef.current = true;
    setSending(true);
    const tally: SendTally = { created: 0, emailed: 0, emailErrors: [], failures: [] };
    for (const address of recipients) {
      try {
        const result = await createShare({
          meetingId,
          recipientEmail: address,
          scopeSummary,
          scopeTranscript,
          message: message.trim() || undefined,
          expiresAt,
        });
        tally.created += 1;
        if (result.emailSent) tally.emailed += 1;
        if (!result.emailSent && result.emailError) tally.emailErrors.push(`${address}: ${result.emailError}`);
      } catch (failure) {
        tally.failures.push(`${address}: ${errorMessage(failure)}`);
      }
    }
    for (const toast of shareToasts(tally)) Toasts[toast.variant](toast.title, toast.description);
    sendingRef.current = false;
    setSending(false);
    if (tally.created > 0) onOpenChange(false);
  }

  const count = chips.length;
  const noScope = !scopeSummary && !scopeTranscript;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Share this meeting</DialogTitle>
          <DialogDescription>{meetingTitle}</DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-4">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="share-recipients">Recipients</Label>
            <div className="flex flex-wrap items-center gap-1.5 rounded-md border border-border bg-surface px-2 py-1.5">
              {chips.map((address) => (
                <span key={address} className="inline-flex items-center gap-1 rounded-full bg-surface-raised px-2 py-0.5 text-xs" data-testid="share-chip">
                  {address}
                  <button type="button" aria-label={`Remove ${address}`} onClick={() => setChips(chips.filter((c) => c !== address))}>
                    <X className="h-3 w-3" aria-hidden />
                  </button>
                </span>
              ))}
              <input
                id="share-recipients"
                className="min-w-[10rem] flex-1 bg-transparent text-sm outline-none"
                placeholder={count === 0 ? "colleague@company.com" : "Add another…"}
                value={typed}
                onChange={(event) => {
                  setTyped(event.target.value);
                  if (error) setError(null);
                }}
                onKeyDown={onKeyDown}
                onBlur={() => typed.trim() && addTyped()}
              />
            </div>
            {error ? (
              <p role="alert" className="text-xs text-danger">{error}</p>
            ) : (
              <p className="text-xs text-muted">Press Enter or comma to add. Recipients install Velmor to view.</p>
            )}
          </div>

          <div className="flex flex-col gap-2">
            <p className="text-sm font-medium">What to include</p>
            <ScopeSwitch label="Meeting summary" hint="TL;DR, decisions, action items, open questions." checked={scopeSummary} onChange={setScopeSummary} />
            <ScopeSwitch
              label="Full transcript"
              hint="Verbatim record. Recipients can also Ask Velmor about the conversation."
              checked={scopeTranscript}
              onChange={setScopeTranscript}
            />
            {noScope && <p className="text-xs text-warning">Pick at least one — there's nothing to share otherwise.</p>}
          </div>

          <div className="flex flex-col gap-1.5">
            <Label htmlFor="share-message">
              Personal message <span className="text-muted">(optional)</span>
            </Label>
            <Textarea
              id="share-message"
              rows={2}
              placeholder="Anything you want them to know before they read it"
              value={message}
              onChange={(event) => setMessage(event.target.value)}
            />
            <p className="text-xs text-muted">
              Included in the invite email so the recipient knows what it's about. The email never quotes the meeting itself — just this note and your name.
            </p>
          </div>

          <div className="flex flex-col gap-1.5">
            <p className="text-sm font-medium">
              Access expiry <span className="text-muted">(optional)</span>
            </p>
            <DueDatePicker
              value={expiresAt}
              onChange={(value) => {
                setExpiresAt(value);
                setExpiryError(null);
              }}
              placeholder="Indefinite — until you revoke"
            />
            {expiryError && (
              <p role="alert" className="text-xs text-danger">
                {expiryError}
              </p>
            )}
          </div>

          <p className="rounded-md bg-surface-raised p-3 text-xs text-muted">
            Recipients click a link, install Velmor, and view inside the app. Every view is logged. Revoke access anytime — recipients lose it
            immediately, but anything they've already seen is theirs.
          </p>
        </div>
        <div className="mt-4 flex justify-end gap-2">
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} disabled={sending || count === 0 || noScope}>
            {count > 1 ? `Send ${count} shares` : "Send share"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}

function ScopeSwitch({ label, hint, checked, onChange }: { label: string; hint: string; checked: boolean; onChange: (value: boolean) => void }) {
  return (
    <label className="flex items-start justify-between gap-3 rounded-md border border-border p-3">
      <span>
        <span className="block text-sm">{label}</span>
        <span className="block text-xs text-muted">{hint}</span>
      </span>
      <Switch checked={checked} onCheckedChange={onChange} aria-label={label} />
    </label>
  );
}
