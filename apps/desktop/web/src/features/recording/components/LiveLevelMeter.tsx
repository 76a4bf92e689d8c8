import { liveMeterBars } from "../levelMeters";
import { LevelBars } from "./LevelBars";
import { useLevelEventBars } from "./useLevelBars";

/** The live page's input level: it follows the level events itself, so the page does not re-render with each. */
export function LiveLevelMeter() {
  const bars = useLevelEventBars(liveMeterBars);
  return <LevelBars bars={bars} label="Input level" className="h-6" />;
}
