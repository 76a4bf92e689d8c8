import { Badge } from "../../../ui";
import { describeIntent } from "../describeIntent";
import { intentPayloadRows } from "../intentPayload";
import type { ReviewIntent } from "../agentCommandStore";

/**
 * One proposed action: its label, an "external" tag when it writes to another tool, its
 * detail line, and every field it will send, so nothing leaves unseen.
 */
export function IntentCard({ intent }: { intent: ReviewIntent }) {
  const { label, detail, external } = describeIntent(intent);
  const rows = intentPayloadRows(intent as Record<string, unknown>);
  return (
    <li className="rounded-lg border border-border bg-surface px-3 py-2 text-sm" data-testid="intent-card">
      <div className="flex items-center gap-2">
        <span className="font-medium">{label}</span>
        {external && <Badge variant="warning">external</Badge>}
      </div>
      {detail && <p className="mt-0.5 truncate text-muted">{detail}</p>}
      {rows.length > 0 && (
        <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5 text-xs" aria-label="What will be sent">
          {rows.map((row, index) => (
            <div key={index} className="contents">
              <dt className="text-muted">{row.label}</dt>
              <dd className="whitespace-pre-wrap break-words">{row.value}</dd>
            </div>
          ))}
        </dl>
      )}
    </li>
  );
}
