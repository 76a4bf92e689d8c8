import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Spinner } from "../../../ui";
import { useAgentCommandStore } from "../agentCommandStore";
import { ActionResults } from "./ActionResults";
import { ReviewBody } from "./ActionReviewPanel";

const NOTHING_ACTIONABLE = "Nothing actionable here. Try rephrasing — e.g. “remind me to follow up with Acme Friday”.";

/** The agent review as a modal: it cannot be dismissed while work runs. */
export function ConfirmActionsDialog() {
  const { open, phase, command, summary, results, reset } = useAgentCommandStore();
  const working = phase === "proposing" || phase === "dispatching";
  const dismiss = (next: boolean) => {
    if (!next && !working) reset();
  };
  return (
    <Dialog open={open} onOpenChange={dismiss}>
      <DialogContent hideClose onEscapeKeyDown={(event) => working && event.preventDefault()} onPointerDownOutside={(event) => working && event.preventDefault()}>
        <DialogHeader>
          <DialogTitle>{phase === "results" ? "Results" : "Confirm actions"}</DialogTitle>
          <DialogDescription>“{command}”</DialogDescription>
        </DialogHeader>
        {phase === "proposing" && (
          <p className="flex items-center gap-2 text-sm text-muted">
            <Spinner className="h-4 w-4" /> Working out what to do…
          </p>
        )}
        {phase === "dispatching" && (
          <p className="flex items-center gap-2 text-sm text-muted">
            <Spinner className="h-4 w-4" /> Running your actions…
          </p>
        )}
        {phase === "review" && (
          <div className="flex flex-col gap-3">
            {summary && <p className="text-sm">{summary}</p>}
            <ReviewBody emptyText={NOTHING_ACTIONABLE} />
          </div>
        )}
        {phase === "results" && <ActionResults results={results} />}
        <div className="mt-4 flex justify-end">
          <Button variant="outline" size="sm" disabled={working} onClick={() => dismiss(false)}>
            {phase === "results" ? "Done" : "Close"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
