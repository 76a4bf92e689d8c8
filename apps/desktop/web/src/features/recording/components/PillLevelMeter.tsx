import { memo } from "react";
import { pillMeterBars, sameBars } from "../levelMeters";
import { LevelBars } from "./LevelBars";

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
