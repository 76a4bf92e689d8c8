// The bars of a level meter (the live page's, the pill's, the recording chip's): which are
// lit and how tall each stands, from a level between 0 and 1.

export interface MeterBar {
  lit: boolean;
  /** Height in percent of the meter. */
  height: number;
}

export interface MeterShape {
  bars: number;
  /** A bar is lit this much below its threshold. */
  slack: number;
  minHeight: number;
  maxHeight: number;
  scale: number;
}

/** The live page's and the pill's shaping: quiet speech still moves the bars. */
export function shapeLevel(level: number): number {
  return Math.min(1, Math.sqrt(Math.max(0, level)) * 1.3);
}

/** Bar i (1..n) has threshold i/n; a lit bar is full height, an unlit one scaled and bounded. */
export function meterBars(value: number, shape: MeterShape): MeterBar[] {
  return Array.from({ length: shape.bars }, (_, index) => {
    const threshold = (index + 1) / shape.bars;
    const lit = value >= threshold - shape.slack;
    const height = lit ? 100 : Math.max(shape.minHeight, Math.min(shape.maxHeight, (value / threshold) * shape.scale));
    return { lit, height };
  });
}

/** Whether two meters look the same: a meter is redrawn only when this is false. */
export function sameBars(a: readonly MeterBar[], b: readonly MeterBar[]): boolean {
  return a.length === b.length && a.every((bar, index) => bar.lit === b[index].lit && bar.height === b[index].height);
}
