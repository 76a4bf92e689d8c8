// The pill tells a click (open the co-pilot) from a drag (move the window) by distance.

export const DRAG_THRESHOLD_PX = 5;

export interface Press {
  x: number;
  y: number;
  dragging: boolean;
}

/** A press becomes a drag once the pointer is 5 px or more from where it went down. */
export function startsDrag(press: Press, x: number, y: number): boolean {
  return !press.dragging && Math.hypot(x - press.x, y - press.y) >= DRAG_THRESHOLD_PX;
}
