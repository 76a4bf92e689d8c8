// The beta greeting: what to expect from an early build, and where feedback goes.
import { BrandMark, Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../ui";

const EXPECTATIONS: [title: string, text: string][] = [
  ["This is an early build", "Most things work well — but you'll hit rough edges, and a few features are still landing."],
  ["Updates arrive automatically", "We ship fixes fast. You'll get them in the background — no reinstalling."],
  ["Your feedback shapes Velmor", "Hit something broken or clunky? Tell us — there's a feedback button on every screen."],
];

export interface BetaWelcomeDialogProps {
  open: boolean;
  /** Every way of closing the dialog dismisses it. */
  onDismiss: () => void;
  /** "Send feedback": called after the dismissal. */
  onSendFeedback: () => void;
}

export function BetaWelcomeDialog({ open, onDismiss, onSendFeedback }: BetaWelcomeDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onDismiss()}>
      <DialogContent className="max-w-md">
        <div className="mb-4 flex justify-center">
          <div className="rounded-2xl p-3 shadow-[0_0_40px_rgba(124,92,255,0.35)]">
            <BrandMark size={52} />
          </div>
        </div>
        <DialogHeader className="text-center">
          <DialogTitle>Welcome to the Velmor beta</DialogTitle>
          <DialogDescription>Thanks for being one of the first to try Velmor. Here's what to expect.</DialogDescription>
        </DialogHeader>
        <ul className="flex flex-col gap-3">
          {EXPECTATIONS.map(([title, text]) => (
            <li key={title} className="rounded-lg border border-border bg-surface-raised p-3">
              <p className="text-sm font-medium">{title}</p>
              <p className="mt-0.5 text-sm text-muted">{text}</p>
            </li>
          ))}
        </ul>
        <div className="mt-5 flex justify-end gap-2">
          <Button
            variant="outline"
            onClick={() => {
              onDismiss();
              onSendFeedback();
            }}
          >
            Send feedback
          </Button>
          <Button onClick={onDismiss}>Start exploring</Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
