import { useEffect, useState } from "react";
import { formatClock } from "../../../lib/format";
import { elapsedMs, type LivePhase } from "../livePhase";

export const ELAPSED_TICK_MS = 250;

/**
 * The header's elapsed time. While recording it is read every 250 ms, but the clock shows
 * whole seconds: only a changed text renders (and repaints) anything.
 */
export function ElapsedClock({ phase, durationSeconds }: { phase: LivePhase; durationSeconds: number | null | undefined }) {
  const text = () => formatClock(elapsedMs(phase, Date.now(), durationSeconds));
  const [shown, setShown] = useState(text);
  useEffect(() => {
    setShown(text());
    if (phase.kind !== "recording") return;
    const timer = setInterval(() => setShown(text()), ELAPSED_TICK_MS);
    return () => clearInterval(timer);
    // The phase object changes only on a transition; the stored duration matters while paused.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [phase, durationSeconds]);
  return <>{shown}</>;
}
