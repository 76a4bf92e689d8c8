import { Button, Spinner } from "../../../ui";
import { useAgentCommandStore } from "../agentCommandStore";
import { ActionResults } from "./ActionResults";
import { IntentCard } from "./IntentCard";

export const REVIEW_NOTE =
  "Nothing runs until you confirm. External actions (CRM, calendar, Slack, e-signature) can be undone for 5 minutes after they run.";

export function runLabel(count: number): string {
  return `Run ${count} action${count === 1 ? "" : "s"}`;
}

/** The intents under review as cards, the note, and Cancel / Run. */
export function ReviewBody({ emptyText }: { emptyText: string }) {
  const { clarification, intents, reset, confirm } = useAgentCommandStore();
  if (clarification) {
    return <p className="rounded-md border border-warning/40 bg-warning/10 px-3 py-2 text-sm">{clarification}</p>;
  }
  if (intents.length === 0) return <p className="text-sm text-muted">{emptyText}</p>;
  return (
    <div className="flex flex-col gap-3">
      <ul className="flex flex-col gap-2">
        {intents.map((intent, index) => (
          <IntentCard key={index} intent={intent} />
        ))}
      </ul>
      <p className="text-xs text-muted">{REVIEW_NOTE}</p>
      <div className="flex justify-end gap-2">
        <Button variant="ghost" size="sm" onClick={reset}>
          Cancel
        </Button>
        <Button size="sm" onClick={() => void confirm()}>
          {runLabel(intents.length)}
        </Button>
      </div>
    </div>
  );
}

/**
 * The review under the Ask answer that proposed it: the current review while it is that
 * answer's, or its results (or its running dispatch) once a newer review replaced it.
 */
export function ActionReviewPanel({ reviewId }: { reviewId: number }) {
  const current = useAgentCommandStore((state) => state.reviewId === reviewId);
  const currentPhase = useAgentCommandStore((state) => state.phase);
  const currentResults = useAgentCommandStore((state) => state.results);
  const earlier = useAgentCommandStore((state) => state.earlier[reviewId]);
  const retryEarlier = useAgentCommandStore((state) => state.retryEarlier);
  const shown = current ? { phase: currentPhase, results: currentResults } : earlier;
  if (!shown || shown.phase === "proposing") return null;
  return (
    <div className="mt-3 rounded-lg border border-border bg-background/50 p-3" data-testid="action-review">
      {shown.phase === "dispatching" && (
        <p className="flex items-center gap-2 text-sm text-muted">
          <Spinner className="h-4 w-4" /> Running your actions…
        </p>
      )}
      {shown.phase === "review" && <ReviewBody emptyText="Nothing actionable here." />}
      {shown.phase === "results" && <ActionResults results={shown.results} />}
      {!current && earlier?.phase === "failed" && (
        <div className="flex flex-col gap-3">
          <ul className="flex flex-col gap-2">
            {earlier.intents.map((intent, index) => (
              <IntentCard key={index} intent={intent} />
            ))}
          </ul>
          <div role="alert" className="flex flex-col gap-1 rounded-md border border-dashed border-border px-3 py-2 text-sm">
            <p className="font-medium">Couldn't run those actions</p>
            <p className="text-muted">{earlier.error}</p>
            <div className="mt-1">
              <Button size="sm" variant="outline" onClick={() => void retryEarlier(reviewId)}>
                Try again
              </Button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}

/** Whether actions run now, for this review or an earlier one: a new question waits for them. */
export function useActionsRunning(): boolean {
  return useAgentCommandStore(
    (state) => state.phase === "dispatching" || Object.values(state.earlier).some((review) => review.phase === "dispatching"),
  );
}
