import { Check, ExternalLink, Minus, X } from "lucide-react";
import { Badge, Button, Spinner } from "../../../ui";
import type { ActionResult } from "../agentFunctions";
import { useAgentCommandStore } from "../agentCommandStore";
import { intentKindLabel } from "../describeIntent";
import { openOutsideLink, webUrlOrNull } from "../externalLinks";

const STATUS_ICON = {
  applied: <Check className="h-4 w-4 text-success" aria-label="applied" />,
  failed: <X className="h-4 w-4 text-danger" aria-label="failed" />,
  skipped: <Minus className="h-4 w-4 text-muted" aria-label="skipped" />,
};

function ResultRow({ result }: { result: ActionResult }) {
  const undone = useAgentCommandStore((state) => result.ledger_id !== null && state.undone.includes(result.ledger_id));
  const undoing = useAgentCommandStore((state) => state.undoing);
  const undo = useAgentCommandStore((state) => state.undo);
  const webUrl = webUrlOrNull(result.external_url);
  const canUndo = result.status === "applied" && !!result.ledger_id && !!result.external_url && !undone;
  return (
    <li className="flex flex-wrap items-center gap-2 text-sm" data-testid="action-result">
      {STATUS_ICON[result.status]}
      <span className="font-medium">{intentKindLabel(result.intent_kind)}</span>
      {undone && <Badge variant="secondary">undone</Badge>}
      {result.error && (
        <span className={result.status === "failed" ? "text-danger" : "text-muted"}>{result.error}</span>
      )}
      {webUrl ? (
        <a
          href={webUrl}
          target="_blank"
          rel="noopener noreferrer"
          className="inline-flex items-center gap-1 text-accent hover:underline"
          onClick={(event) => {
            event.preventDefault();
            openOutsideLink(webUrl);
          }}
        >
          View <ExternalLink className="h-3 w-3" aria-hidden />
        </a>
      ) : (
        // not a web page: shown so the user sees where it went, never opened
        result.external_url && <span className="break-all text-xs text-muted">{result.external_url}</span>
      )}
      {canUndo && (
        <Button
          size="sm"
          variant="outline"
          className="ml-auto"
          disabled={undoing === result.ledger_id}
          onClick={() => void undo(result.ledger_id!)}
        >
          {undoing === result.ledger_id && <Spinner className="h-3 w-3" />}
          Undo
        </Button>
      )}
    </li>
  );
}

export function ActionResults({ results }: { results: ActionResult[] }) {
  return (
    <ul className="flex flex-col gap-2">
      {results.map((result, index) => (
        <ResultRow key={result.ledger_id ?? index} result={result} />
      ))}
    </ul>
  );
}
