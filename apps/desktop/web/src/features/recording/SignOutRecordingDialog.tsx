import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../ui";

export interface SignOutRecordingDialogProps {
  /** "asking" until the user answers, then "ending" while the recording is saved. */
  stage: "asking" | "ending";
  onAnswer: (endAndSignOut: boolean) => void;
}

/** Asked before a sign-out while a recording runs: the recording belongs to this user. */
export function SignOutRecordingDialog({ stage, onAnswer }: SignOutRecordingDialogProps) {
  const ending = stage === "ending";
  return (
    <Dialog open onOpenChange={(open) => !open && !ending && onAnswer(false)}>
      <DialogContent hideClose>
        <DialogHeader>
          <DialogTitle>A recording is running</DialogTitle>
          <DialogDescription>
            Signing out ends it. Everything said so far is saved to the meeting before you are signed out.
          </DialogDescription>
        </DialogHeader>
        <div className="mt-6 flex justify-end gap-2">
          <Button variant="outline" disabled={ending} onClick={() => onAnswer(false)}>
            Stay signed in
          </Button>
          <Button variant="destructive" disabled={ending} onClick={() => onAnswer(true)}>
            {ending ? "Saving the recording…" : "End recording and sign out"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
