import { useEffect, useRef, useState, type RefObject } from "react";
import { onNativeEvent } from "../../../native";
import { redrawLevelBars, sameBars, type MeterBar } from "../../../ui";

/**
 * A meter fed by the native "audio_level" events (10 a second): React draws its bars once
 * (`bars`, on the element given `ref`), and each event that changes them moves the changed
 * bars in place. In the main window a React update per event cost more than the meter's
 * repaint, its path running through the whole page's tree; a steady level writes nothing.
 */
export function useLevelEventMeter(toBars: (level: number) => MeterBar[]): {
  ref: RefObject<HTMLDivElement | null>;
  bars: MeterBar[];
} {
  const [bars] = useState(() => toBars(0));
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let shown = bars;
    return onNativeEvent("audio_level", (level) => {
      const next = toBars(level);
      if (!ref.current || sameBars(shown, next)) return;
      redrawLevelBars(ref.current, shown, next);
      shown = next;
    });
  }, [toBars, bars]);
  return { ref, bars };
}
