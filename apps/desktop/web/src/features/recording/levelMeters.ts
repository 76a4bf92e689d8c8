// The bar meters of the live page and the recording chip (the pill's is the companion
// windows' own).
import { meterBars, shapeLevel, type MeterBar } from "../../ui";

/** `LiveLevelMeter`: 10 bars of the shaped level. */
export function liveMeterBars(level: number): MeterBar[] {
  return meterBars(shapeLevel(level), { bars: 10, slack: 0.06, minHeight: 15, maxHeight: 85, scale: 75 });
}

/** The recording chip: 5 bars of the raw level. */
export function chipMeterBars(level: number): MeterBar[] {
  return meterBars(Math.max(0, level), { bars: 5, slack: 0.05, minHeight: 20, maxHeight: 95, scale: 95 });
}
