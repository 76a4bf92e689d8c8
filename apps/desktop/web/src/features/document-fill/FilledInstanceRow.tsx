import { Download, Eye, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { relativeDayLabel } from "../../lib/format";
import { Badge, Button, Spinner, Tooltip, type BadgeVariant } from "../../ui";
import { filledCount, hasViewableFile, type DocumentFill } from "./fillTypes";

const STATE_BADGES: Record<string, { label: string; variant: BadgeVariant }> = {
  filling: { label: "Filling", variant: "secondary" },
  filled: { label: "Filled", variant: "success" },
  failed: { label: "Failed", variant: "danger" },
};

export function counterpartyLabel(fill: Pick<DocumentFill, "counterparty_name" | "counterparty_email">): string {
  return [fill.counterparty_name, fill.counterparty_email].filter(Boolean).join(" · ") || "(no counterparty)";
}

/** A button that acts on the fill's file; its hint says why when it is disabled. */
function FileButton({ enabled, hint, onClick, children }: { enabled: boolean; hint: string; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip content={hint}>
      {/* A disabled button takes no pointer events: the wrapper keeps the hint reachable. */}
      <span>
        <Button size="sm" variant="outline" disabled={!enabled} onClick={onClick}>
          {children}
        </Button>
      </span>
    </Tooltip>
  );
}

export interface FilledInstanceRowProps {
  fill: DocumentFill;
  /** The title of the fill's meeting, when it is among the completed meetings. */
  meetingTitle: string | null;
  onView: () => void;
  onDownload: () => void;
  onDelete: () => void;
}

export function FilledInstanceRow({ fill, meetingTitle, onView, onDownload, onDelete }: FilledInstanceRowProps) {
  const badge = STATE_BADGES[fill.state] ?? { label: fill.state, variant: "outline" as const };
  const viewable = hasViewableFile(fill);
  const when = fill.filled_at ?? fill.created_at;
  const details = [`${filledCount(fill.fields)}/${fill.fields.length} fields`];
  if (meetingTitle) details.push(meetingTitle);
  if (when) details.push(relativeDayLabel(new Date(when)));
  return (
    <li className="flex items-start gap-3 py-3" data-testid="filled-instance" data-fill-id={fill.id}>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate text-sm font-medium">{counterpartyLabel(fill)}</span>
          <Badge variant={badge.variant} className="gap-1">
            {fill.state === "filling" && <Spinner className="h-3 w-3" />}
            {badge.label}
          </Badge>
        </div>
        <p className="text-xs text-muted">{details.join(" · ")}</p>
        {fill.state === "failed" && fill.last_error && <p className="mt-1 text-xs text-danger">{fill.last_error}</p>}
      </div>
      <FileButton enabled={viewable} hint={viewable ? "View the filled form" : "No file to view — re-run the fill"} onClick={onView}>
        <Eye className="h-4 w-4" aria-hidden /> View
      </FileButton>
      <FileButton
        enabled={viewable}
        hint={viewable ? "Download filled PDF" : "No PDF available — re-run the fill to regenerate"}
        onClick={onDownload}
      >
        <Download className="h-4 w-4" aria-hidden /> Download
      </FileButton>
      <Tooltip content="Delete fill">
        <Button size="iconSm" variant="ghost" aria-label="Delete fill" onClick={onDelete}>
          <Trash2 className="h-4 w-4" aria-hidden />
        </Button>
      </Tooltip>
    </li>
  );
}
