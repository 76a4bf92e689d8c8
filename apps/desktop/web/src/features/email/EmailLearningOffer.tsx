// Asks, after a mailbox was connected with read access, whether Velmor may learn from it.
import { useState } from "react";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../ui";
import { enableEmailLearning } from "./emailLearning";

export interface EmailLearningOfferProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** "Gmail" or "Outlook". */
  providerLabel: string;
  /** What "Build my brain" runs (awaited when it answers a promise); turning e-mail learning on unless given. */
  onConfirm?: () => unknown;
}

export function EmailLearningOffer({ open, onOpenChange, providerLabel, onConfirm = enableEmailLearning }: EmailLearningOfferProps) {
  const [starting, setStarting] = useState(false);

  async function confirm() {
    setStarting(true);
    try {
      await onConfirm();
    } finally {
      setStarting(false);
      onOpenChange(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={(next) => !starting && onOpenChange(next)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Build your brain from {providerLabel}?</DialogTitle>
          <DialogDescription>
            Velmor can read your mailbox to learn who you work with and what matters — keeping Ask Velmor and your
            Relationships page current without you lifting a finger.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-2 text-sm">
          <p>
            Reads your <strong>Primary inbox and Sent mail</strong> only. Spam, promotions, and newsletters are ignored — never
            stored.
          </p>
          <p className="text-muted">You can turn this off anytime in Settings → Integrations.</p>
        </div>
        <div className="mt-6 flex justify-end gap-2">
          <Button variant="outline" disabled={starting} onClick={() => onOpenChange(false)}>
            Not now
          </Button>
          <Button disabled={starting} onClick={() => void confirm()}>
            {starting ? "Starting…" : "Build my brain"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
