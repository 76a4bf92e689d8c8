// Where the tour card goes beside its target: on the preferred side when it fits, else
// the side with the most room, always kept a margin inside the window.
import type { TourPlacement } from "./tourSteps";

const GAP = 14;
const MARGIN = 16;

export interface TourRect {
  top: number;
  left: number;
  width: number;
  height: number;
}

export interface CardSpot {
  top: number;
  left: number;
}

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));

/**
 * The card's top-left corner for a `width` × `height` card in a `viewportWidth` ×
 * `viewportHeight` window; no target rectangle centres the card.
 */
export function placeTourCard(
  target: TourRect | null,
  width: number,
  height: number,
  placement: TourPlacement | undefined,
  viewportWidth: number,
  viewportHeight: number,
): CardSpot {
  const maxTop = viewportHeight - height - MARGIN;
  const maxLeft = viewportWidth - width - MARGIN;
  if (!target) {
    return {
      top: clamp((viewportHeight - height) / 2, MARGIN, maxTop),
      left: clamp((viewportWidth - width) / 2, MARGIN, maxLeft),
    };
  }
  const right = target.left + target.width;
  const bottom = target.top + target.height;
  const room: Record<TourPlacement, number> = {
    right: viewportWidth - right,
    left: target.left,
    bottom: viewportHeight - bottom,
    top: target.top,
  };
  const fits = (side: TourPlacement) =>
    room[side] >= (side === "left" || side === "right" ? width : height) + GAP + MARGIN;
  // A stable sort keeps right, left, bottom, top among equals.
  const bySpace = (["right", "left", "bottom", "top"] as const).slice().sort((a, b) => room[b] - room[a]);
  const candidates = placement ? [placement, ...bySpace.filter((side) => side !== placement)] : bySpace;
  const side = candidates.find(fits) ?? candidates[0];

  let top: number;
  let left: number;
  if (side === "right" || side === "left") {
    left = side === "right" ? right + GAP : target.left - GAP - width;
    top = target.top + target.height / 2 - height / 2;
  } else {
    top = side === "bottom" ? bottom + GAP : target.top - GAP - height;
    left = target.left + target.width / 2 - width / 2;
  }
  return { top: clamp(top, MARGIN, maxTop), left: clamp(left, MARGIN, maxLeft) };
}
