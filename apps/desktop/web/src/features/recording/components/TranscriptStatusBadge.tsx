import { Badge, Tooltip } from "../../../ui";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { StreamStatus } from "../transcriptRecorder";

const STATUS: Record<StreamStatus, { label: string; tooltip: string; variant: "secondary" | "success" | "danger" }> = {
  connecting: { label: "Connecting…", tooltip: "Establishing WebSocket to transcription provider", variant: "secondary" },
  connected: {
    label: "Connected · waiting for speech",
    tooltip: "WebSocket open. Words will appear once we detect speech in the mic.",
    variant: "secondary",
  },
  streaming: { label: "Streaming live", tooltip: "Receiving live transcripts from the provider.", variant: "success" },
  error: {
    label: "Disconnected",
    tooltip: "Live transcription dropped. Words spoken while disconnected won't be captured (no audio file fallback).",
    variant: "danger",
  },
};

export function TranscriptStatusBadge({ status }: { status: StreamStatus }) {
  const { label, tooltip, variant } = STATUS[status];
  return (
    <Tooltip content={tooltip}>
      <Badge variant={variant} className="gap-1.5" data-testid="transcript-status" data-status={status}>
        {status === "streaming" && <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-success" aria-hidden />}
        {label}
      </Badge>
    </Tooltip>
  );
}

export function StatusDot({ className }: { className?: string }) {
  return <span className={mergeClasses("inline-block h-2 w-2 rounded-full", className)} aria-hidden />;
}
