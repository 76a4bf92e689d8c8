import { mergeClasses } from "../../../lib/mergeClasses";
import type { MeterBar } from "../levelMeters";

/** Bars of a level meter, bottom-aligned; lit bars in the accent colour. */
export function LevelBars({
  bars,
  label,
  className,
  barClassName,
  dragRegion = false,
}: {
  bars: MeterBar[];
  label: string;
  className?: string;
  barClassName?: string;
  /** The bars belong to the window's drag region (a press on them moves the window). */
  dragRegion?: boolean;
}) {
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
          className={mergeClasses("w-1 rounded-sm transition-[height]", bar.lit ? "bg-accent" : "bg-muted/40", barClassName)}
          style={{ height: `${bar.height}%` }}
          data-lit={bar.lit || undefined}
          {...drag}
        />
      ))}
    </div>
  );
}
