/** A fact's claim with its confidence as a whole percentage. */
export function FactLine({ claim, confidence, className = "text-sm" }: { claim: string; confidence: number; className?: string }) {
  return (
    <p className={className}>
      {claim}{" "}
      <span className="text-xs text-muted" title="Confidence">
        {Math.round(confidence * 100)}%
      </span>
    </p>
  );
}
