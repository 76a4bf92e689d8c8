import { useEffect, useState } from "react";
import { onNativeEvent } from "../../../native";
import { sameBars, type MeterBar } from "../levelMeters";

/**
 * The bars of a meter fed by the native "audio_level" events (10 a second). The state
 * changes only when the bars would look different, so a steady level renders nothing.
 */
export function useLevelEventBars(toBars: (level: number) => MeterBar[]): MeterBar[] {
  const [bars, setBars] = useState(() => toBars(0));
  useEffect(
    () =>
      onNativeEvent("audio_level", (level) => {
        const next = toBars(level);
        setBars((shown) => (sameBars(shown, next) ? shown : next));
      }),
    [toBars],
  );
  return bars;
}
