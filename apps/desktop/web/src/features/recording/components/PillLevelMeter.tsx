import { pillMeterBars } from "../levelMeters";
import { LevelBars } from "./LevelBars";

export function PillLevelMeter({ level, dragRegion }: { level: number; dragRegion: boolean }) {
  return <LevelBars bars={pillMeterBars(level)} label="Recording level" className="h-5" dragRegion={dragRegion} />;
}
