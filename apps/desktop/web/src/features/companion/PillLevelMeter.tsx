import { memo } from "react";
import { LevelBars, meterBars, sameBars, shapeLevel, type MeterBar } from "../../ui";

/** 6 bars of the shaped level. */
export function pillMeterBars(level: number): MeterBar[] {
  return meterBars(shapeLevel(level), { bars: 6, slack: 0.06, minHeight: 20, maxHeight: 85, scale: 80 });
}

interface PillLevelMeterProps {
  level: number;
  dragRegion: boolean;
}

/** The pill's 6 bars; a new level that leaves the bars as they are renders nothing. */
export const PillLevelMeter = memo(
  function PillLevelMeter({ level, dragRegion }: PillLevelMeterProps) {
    return <LevelBars bars={pillMeterBars(level)} label="Recording level" className="h-5" dragRegion={dragRegion} />;
  },
  (a: PillLevelMeterProps, b: PillLevelMeterProps) =>
    a.dragRegion === b.dragRegion && sameBars(pillMeterBars(a.level), pillMeterBars(b.level)),
);
