// A meter moved in place by `redrawLevelBars` must look exactly like one React draws at
// the new level: same classes, heights, lit marks and accessible value.
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LevelBars, redrawLevelBars } from "./LevelBars";
import { meterBars, shapeLevel, type MeterBar } from "./meterBars";

afterEach(cleanup);

// The live page's ten bars and the pill's six.
const tenBars = (level: number) =>
  meterBars(shapeLevel(level), { bars: 10, slack: 0.06, minHeight: 15, maxHeight: 85, scale: 75 });
const sixBars = (level: number) =>
  meterBars(shapeLevel(level), { bars: 6, slack: 0.06, minHeight: 20, maxHeight: 85, scale: 80 });

function drawn(bars: MeterBar[]): string {
  const { container, unmount } = render(<LevelBars bars={bars} label="Input level" className="h-6" />);
  const html = container.innerHTML;
  unmount();
  return html;
}

describe("redrawLevelBars", () => {
  it.each([
    ["quiet to loud", tenBars, [0, 0.9]],
    ["loud to quiet", tenBars, [0.9, 0.01]],
    ["through several levels", tenBars, [0.05, 0.3, 0.8, 0.2, 0.2, 0.6]],
    ["six bars", sixBars, [0.4, 0, 1]],
  ] as const)("%s looks as React draws the last level", (_name, toBars, levels) => {
    const first = toBars(levels[0]);
    const { container } = render(<LevelBars bars={first} label="Input level" className="h-6" />);
    const meter = container.firstElementChild as HTMLElement;
    let shown = first;
    for (const level of levels.slice(1)) {
      const next = toBars(level);
      redrawLevelBars(meter, shown, next);
      shown = next;
    }
    const moved = container.innerHTML;
    cleanup();
    expect(moved).toBe(drawn(toBars(levels[levels.length - 1])));
  });
});
