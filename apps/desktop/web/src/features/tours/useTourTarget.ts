// Finds the element a tour step points at and follows its rectangle while the step shows.
import { useEffect, useState } from "react";
import type { TourRect } from "./placeTourCard";

/** The target may appear a moment after the step (a lazy page, a panel opening). */
const RETRY_MS = 50;
const RETRIES = 31;
/** Layout can shift without a resize or a scroll (content loading): measure now and then too. */
const REMEASURE_MS = 250;

export const prefersReducedMotion = () =>
  typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

function measure(element: Element): TourRect {
  const rect = element.getBoundingClientRect();
  return { top: rect.top, left: rect.left, width: rect.width, height: rect.height };
}

/**
 * The rectangle of the first element whose `data-tour` is `target`, or null while there
 * is none (no target, not found yet, or given up on after about 1.5 s).
 */
export function useTourTarget(stepKey: string, target: string | undefined): TourRect | null {
  const [rect, setRect] = useState<TourRect | null>(null);

  useEffect(() => {
    setRect(null);
    if (!target) return;
    let stopped = false;
    let retryTimer: ReturnType<typeof setTimeout> | undefined;
    let stopFollowing = () => {};

    const follow = (element: Element) => {
      element.scrollIntoView?.({ block: "nearest", inline: "nearest", behavior: prefersReducedMotion() ? "auto" : "smooth" });
      const update = () => {
        if (!stopped) setRect(measure(element));
      };
      update();
      window.addEventListener("resize", update);
      // Capturing, so scrolls of nested areas count as well as the page's.
      window.addEventListener("scroll", update, true);
      const interval = setInterval(update, REMEASURE_MS);
      stopFollowing = () => {
        window.removeEventListener("resize", update);
        window.removeEventListener("scroll", update, true);
        clearInterval(interval);
      };
    };

    const look = (attempt: number) => {
      if (stopped) return;
      // A marked element without a box (hidden on a narrow window) counts as absent.
      const element = [...document.querySelectorAll(`[data-tour="${target}"]`)].find((node) => node.getClientRects().length > 0);
      if (element) follow(element);
      else if (attempt < RETRIES) retryTimer = setTimeout(() => look(attempt + 1), RETRY_MS);
    };
    look(0);

    return () => {
      stopped = true;
      clearTimeout(retryTimer);
      stopFollowing();
    };
  }, [stepKey, target]);

  return rect;
}
