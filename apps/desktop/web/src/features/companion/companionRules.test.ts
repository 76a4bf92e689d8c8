import { describe, expect, it } from "vitest";
import { bannerKind, readBannerParams, startLine } from "./bannerParams";
import { startsDrag } from "./pillGesture";
import { pillMeterBars } from "./PillLevelMeter";

describe("meeting banner parameters", () => {
  it("reads defaults for what is missing", () => {
    expect(readBannerParams("")).toEqual({
      id: "",
      title: "Upcoming meeting",
      minutes: 5,
      variant: "plain",
      url: "",
      source: "meeting",
    });
    expect(readBannerParams("?id=a%20b&title=Sync%20%26%20plan&minutes=-3&url=https%3A%2F%2Fmeet.example%2Fx")).toMatchObject({
      id: "a b",
      title: "Sync & plan",
      minutes: -3,
      url: "https://meet.example/x",
    });
  });

  it.each([
    ["?variant=video&url=https%3A%2F%2Fm.example", "video"],
    ["?variant=video", "meeting"],
    ["?variant=video&source=event", "event"],
    ["?source=event", "event"],
    ["?source=other", "meeting"],
  ])("%s is a %s banner", (search, kind) => {
    expect(bannerKind(readBannerParams(search))).toBe(kind);
  });

  it.each([
    [-2, "Starting now"],
    [0, "Starting now"],
    [1, "Starts in 1 minute"],
    [12, "Starts in 12 minutes"],
  ])("%i minutes reads %s", (minutes, line) => {
    expect(startLine(minutes)).toBe(line);
  });
});

describe("pill press", () => {
  it.each([
    [4, 0, false],
    [3, 4, true], // 5 px on the diagonal
    [5, 0, true],
  ])("a move of (%i, %i) px starts a drag: %s", (dx, dy, drag) => {
    expect(startsDrag({ x: 100, y: 100, dragging: false }, 100 + dx, 100 + dy)).toBe(drag);
  });

  it("starts a drag only once", () => {
    expect(startsDrag({ x: 0, y: 0, dragging: true }, 50, 50)).toBe(false);
  });
});

describe("the pill's level meter", () => {
  const lit = (level: number) => pillMeterBars(level).filter((bar) => bar.lit).length;

  it.each([
    [0, 0],
    [0.01, 1],
    [0.25, 4],
    [0.55, 6],
    [1, 6],
  ])("level %s lights %i of its six bars", (level, bars) => {
    expect(lit(level)).toBe(bars);
  });

  it("gives unlit bars a floor", () => {
    expect(pillMeterBars(0).map((bar) => bar.height)).toEqual(Array(6).fill(20));
  });
});
