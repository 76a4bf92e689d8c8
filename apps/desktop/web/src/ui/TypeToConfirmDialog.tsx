import { useState, type FormEvent } from "react";
import { Button } from "./Button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "./Dialog";
import { Input } from "./Input";

export interface TypeToConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: string;
  confirmWord: string;
  warningBullets?: string[];
  onConfirm: () => void;
  confirmLabel?: string;
}

/** A destructive action that goes ahead only once the user types the given word exactly. */
export function TypeToConfirmDialog({
  open,
  onOpenChange,
  title,
  description,
  confirmWord,
  warningBullets,
  onConfirm,
  confirmLabel = "Delete permanently",
}: TypeToConfirmDialogProps) {
  const [typed, setTyped] = useState("");
  const matches = typed.trim() === confirmWord;

  function close() {
    setTyped("");
    onOpenChange(false);
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    if (!matches) return;
    onConfirm();
    setTyped("");
  }

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          {warningBullets && warningBullets.length > 0 && (
            <ul className="list-disc space-y-1 pl-5 text-sm text-muted">
              {warningBullets.map((bullet) => (
                <li key={bullet}>{bullet}</li>
              ))}
            </ul>
          )}
          <label className="flex flex-col gap-2 text-sm">
            <span>
              Type <strong>{confirmWord}</strong> to confirm
            </span>
            <Input value={typed} placeholder={confirmWord} onChange={(event) => setTyped(event.target.value)} autoFocus />
          </label>
          <div className="flex justify-end gap-2">
            <Button variant="ghost" onClick={close}>
              Cancel
            </Button>
            <Button type="submit" variant="destructive" disabled={!matches}>
              {confirmLabel}
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
