import { useEffect, useState } from "react";
import { formatClock } from "../../../lib/format";
import { elapsedMs, type LivePhase } from "../livePhase";

export const ELAPSED_TICK_MS = 250;

/**
 * The header's elapsed time. While recording it is read every 250 ms, but the clock shows
 * whole seconds: only a changed text renders (and repaints) anything.
 */
export function ElapsedClock({ phase, durationSeconds }: { phase: LivePhase; durationSeconds: number | null | undefined }) {
  const read = (before: string) => {
    const ms = elapsedMs(phase, Date.now(), durationSeconds);
    return ms === null ? before : formatClock(ms);
  };
  const [shown, setShown] = useState(() => read(formatClock((durationSeconds ?? 0) * 1000)));
  useEffect(() => {
    setShown(read);
    if (phase.kind !== "recording") return;
    const timer = setInterval(() => setShown(read), ELAPSED_TICK_MS);
    return () => clearInterval(timer);
    // The phase object changes only on a transition; the stored duration matters while paused.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [phase, durationSeconds]);
  return <>{shown}</>;
}
