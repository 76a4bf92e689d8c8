import { memo } from "react";
import { mergeClasses } from "../../../lib/mergeClasses";
import { sameBars, type MeterBar } from "../levelMeters";

interface LevelBarsProps {
  bars: MeterBar[];
  label: string;
  className?: string;
  barClassName?: string;
  /** The bars belong to the window's drag region (a press on them moves the window). */
  dragRegion?: boolean;
}

/**
 * Bars of a level meter, bottom-aligned; lit bars in the accent colour. The bars jump to
 * each new level without a transition: an animated height would repaint the window at the
 * display's rate for every level event instead of once.
 */
export const LevelBars = memo(function LevelBars({ bars, label, className, barClassName, dragRegion = false }: LevelBarsProps) {
  const drag = dragRegion ? { "data-drag-region": "" } : {};
  return (
    <div
      className={mergeClasses("flex items-end gap-0.5", className)}
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={bars.length}
      aria-valuenow={bars.filter((bar) => bar.lit).length}
      {...drag}
    >
      {bars.map((bar, index) => (
        <span
          key={index}
          className={mergeClasses("w-1 rounded-sm", bar.lit ? "bg-accent" : "bg-muted/40", barClassName)}
          style={{ height: `${bar.height}%` }}
          data-lit={bar.lit || undefined}
          {...drag}
        />
      ))}
    </div>
  );
}, sameProps);

function sameProps(a: LevelBarsProps, b: LevelBarsProps): boolean {
  return (
    a.label === b.label &&
    a.className === b.className &&
    a.barClassName === b.barClassName &&
    a.dragRegion === b.dragRegion &&
    sameBars(a.bars, b.bars)
  );
}
