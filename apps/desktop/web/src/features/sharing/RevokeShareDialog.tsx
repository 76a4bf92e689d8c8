import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../ui";

export interface RevokeShareDialogProps {
  address: string | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
}

export function RevokeShareDialog({ address, open, onOpenChange, onConfirm }: RevokeShareDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>Revoke this share?</DialogTitle>
          <DialogDescription>{address || "this recipient"} will lose access immediately.</DialogDescription>
        </DialogHeader>
        <div className="rounded-md border border-warning/40 bg-warning/10 p-3 text-sm">
          <p className="font-medium">Anything they've already seen is theirs.</p>
          <p className="text-muted">
            Revoking blocks future access — it doesn't undo prior viewing, screenshots, or notes they may have taken. The audit log preserves the
            disclosure history.
          </p>
        </div>
        <div className="mt-4 flex justify-end gap-2">
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={onConfirm}>
            Revoke access
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
