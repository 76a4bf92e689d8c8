import { memo, type CSSProperties, type Ref } from "react";
import { sameBars, type MeterBar } from "./meterBars";

interface LevelBarsProps {
  bars: MeterBar[];
  label: string;
  /** The meter's height, and classes that do not conflict with its own. */
  className?: string;
  /** The bars belong to the window's drag region (a press on them moves the window). */
  dragRegion?: boolean;
  /** The meter's element, for a meter whose bars `redrawLevelBars` moves. */
  ref?: Ref<HTMLDivElement>;
}

/**
 * Bars of a level meter, bottom-aligned; lit bars in the accent colour. The bars jump to
 * each new level without a transition: an animated height would repaint the window at the
 * display's rate for every level event instead of once.
 *
 * The meter is a box of fixed size that contains its own layout and paint: a bar's new
 * height then lays out and repaints the meter alone. Without it every level event lays
 * out the meter's ancestors, and WebKit repaints most of the page around it (the notes
 * area, the panels) ten times a second.
 */
export const LevelBars = memo(function LevelBars({ bars, label, className, dragRegion = false, ref }: LevelBarsProps) {
  const drag = dragRegion ? { "data-drag-region": "" } : {};
  return (
    <div
      ref={ref}
      className={className ? `flex items-end gap-0.5 ${className}` : "flex items-end gap-0.5"}
      style={containedMeterStyle(bars.length)}
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={bars.length}
      aria-valuenow={litCount(bars)}
      {...drag}
    >
      {bars.map((bar, index) => (
        <span
          key={index}
          className={bar.lit ? LIT_BAR : UNLIT_BAR}
          style={{ height: barHeight(bar) }}
          data-lit={bar.lit || undefined}
          {...drag}
        />
      ))}
    </div>
  );
}, sameProps);

// Fixed class strings: the bars render with every level event, and merging class names
// each time cost about a millisecond per event.
const LIT_BAR = "w-1 rounded-sm bg-accent";
const UNLIT_BAR = "w-1 rounded-sm bg-muted/40";

const litCount = (bars: readonly MeterBar[]) => bars.filter((bar) => bar.lit).length;
const barHeight = (bar: MeterBar) => `${bar.height}%`;

/**
 * Moves the bars of a meter drawn by `LevelBars` from `shown` to `next` (as many bars)
 * without a React render: only the bars that change are written.
 */
export function redrawLevelBars(meter: HTMLElement, shown: readonly MeterBar[], next: readonly MeterBar[]): void {
  next.forEach((bar, index) => {
    const element = meter.children[index] as HTMLElement;
    const before = shown[index];
    if (before.lit === bar.lit && before.height === bar.height) return;
    if (before.lit !== bar.lit) {
      element.className = bar.lit ? LIT_BAR : UNLIT_BAR;
      if (bar.lit) element.setAttribute("data-lit", "true");
      else element.removeAttribute("data-lit");
    }
    element.style.height = barHeight(bar);
  });
  meter.setAttribute("aria-valuenow", String(litCount(next)));
}

/** 0.25rem bars 0.125rem apart (`w-1`, `gap-0.5`); the height comes from the class name. */
export function containedMeterStyle(barCount: number): CSSProperties {
  return { width: `${Math.max(0, barCount * 0.375 - 0.125)}rem`, contain: "strict" };
}

function sameProps(a: LevelBarsProps, b: LevelBarsProps): boolean {
  return (
    a.label === b.label &&
    a.className === b.className &&
    a.dragRegion === b.dragRegion &&
    a.ref === b.ref &&
    sameBars(a.bars, b.bars)
  );
}
