import { LevelBars } from "../../../ui";
import { liveMeterBars } from "../levelMeters";
import { useLevelEventMeter } from "./useLevelBars";

/** The live page's input level: it follows the level events itself, so the page does not re-render with each. */
export function LiveLevelMeter() {
  const { ref, bars } = useLevelEventMeter(liveMeterBars);
  return <LevelBars ref={ref} bars={bars} label="Input level" className="h-6" />;
}
