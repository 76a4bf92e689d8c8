import { memo, useEffect, useRef } from "react";
import { transcriptParagraphs, type LiveSegment } from "../transcriptSegments";
import type { LivePhase } from "../livePhase";

function emptyText(phase: LivePhase["kind"]): string {
  if (phase === "starting") return "Connecting to transcription…";
  if (phase === "recording") return "Start talking — words will appear here.";
  return "Press End below to wrap up.";
}

/** The running transcript: one paragraph per run of a speaker, the partial text after it. */
export const LiveTranscriptList = memo(function LiveTranscriptList({
  finals,
  partial,
  phase,
}: {
  finals: LiveSegment[];
  partial: string;
  phase: LivePhase["kind"];
}) {
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => end.current?.scrollIntoView?.({ block: "end" }), [finals, partial]);
  const paragraphs = transcriptParagraphs(finals);
  if (paragraphs.length === 0 && !partial) {
    return <p className="text-sm text-muted">{emptyText(phase)}</p>;
  }
  return (
    <div className="flex flex-col gap-3 text-sm" data-testid="live-transcript">
      {paragraphs.map((paragraph, index) => (
        <p key={index} data-speaker={paragraph.speaker ?? ""}>
          {paragraph.speaker && <span className="mr-2 font-semibold">{paragraph.speaker}</span>}
          {paragraph.text}
        </p>
      ))}
      {partial && (
        <p className="italic text-muted" data-testid="live-partial">
          {partial}
        </p>
      )}
      <div ref={end} />
    </div>
  );
});
