// The bar meters of the live page, the pill and the recording chip.

export interface MeterBar {
  lit: boolean;
  /** Height in percent of the meter. */
  height: number;
}

/** The live page's and the pill's shaping: quiet speech still moves the bars. */
export function shapeLevel(level: number): number {
  return Math.min(1, Math.sqrt(Math.max(0, level)) * 1.3);
}

interface MeterShape {
  bars: number;
  /** A bar is lit this much below its threshold. */
  slack: number;
  minHeight: number;
  maxHeight: number;
  scale: number;
}

function meterBars(value: number, shape: MeterShape): MeterBar[] {
  return Array.from({ length: shape.bars }, (_, index) => {
    const threshold = (index + 1) / shape.bars;
    const lit = value >= threshold - shape.slack;
    const height = lit ? 100 : Math.max(shape.minHeight, Math.min(shape.maxHeight, (value / threshold) * shape.scale));
    return { lit, height };
  });
}

/** `LiveLevelMeter`: 10 bars of the shaped level. */
export function liveMeterBars(level: number): MeterBar[] {
  return meterBars(shapeLevel(level), { bars: 10, slack: 0.06, minHeight: 15, maxHeight: 85, scale: 75 });
}

/** `PillLevelMeter`: 6 bars of the shaped level. */
export function pillMeterBars(level: number): MeterBar[] {
  return meterBars(shapeLevel(level), { bars: 6, slack: 0.06, minHeight: 20, maxHeight: 85, scale: 80 });
}

/** The recording chip: 5 bars of the raw level. */
export function chipMeterBars(level: number): MeterBar[] {
  return meterBars(Math.max(0, level), { bars: 5, slack: 0.05, minHeight: 20, maxHeight: 95, scale: 95 });
}

/** Whether two meters look the same: a meter is redrawn only when this is false. */
export function sameBars(a: readonly MeterBar[], b: readonly MeterBar[]): boolean {
  return a.length === b.length && a.every((bar, index) => bar.lit === b[index].lit && bar.height === b[index].height);
}
