import { useCallback, useEffect, useRef, useState } from "react";
import { useSearchParams } from "react-router";

export const HIGHLIGHT_CLASS = "velmor-highlight-active";
const FLASH_MS = 1500;
const GIVE_UP_MS = 2500;

/**
 * Points at one row named by the "highlight" query parameter: scrolls it into view, flashes
 * it, then drops the parameter. Rows register their element under their id.
 */
export function useHighlightParam() {
  const [params, setParams] = useSearchParams();
  const highlightId = params.get("highlight");
  const rows = useRef(new Map<string, HTMLElement>());
  const handled = useRef<string | null>(null);
  const flashTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const [mountTick, setMountTick] = useState(0);

  const clearParam = useCallback(() => {
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        next.delete("highlight");
        return next;
      },
      { replace: true },
    );
  }, [setParams]);
  // The timers below must not restart when the router hands out a new setter.
  const clearParamRef = useRef(clearParam);
  clearParamRef.current = clearParam;

  const highlightRef = useRef(highlightId);
  highlightRef.current = highlightId;
  // One stable callback per row, so that re-renders do not detach and re-attach rows.
  const callbacks = useRef(new Map<string, (element: HTMLElement | null) => void>());
  const register = useCallback((id: string) => {
    let callback = callbacks.current.get(id);
    if (!callback) {
      callback = (element: HTMLElement | null) => {
        if (element) {
          element.setAttribute("data-highlight-id", id);
          rows.current.set(id, element);
          if (id === highlightRef.current) setMountTick((tick) => tick + 1);
        } else rows.current.delete(id);
      };
      callbacks.current.set(id, callback);
    }
    return callback;
  }, []);

  useEffect(() => {
    if (!highlightId || handled.current === highlightId) return;
    const element = rows.current.get(highlightId);
    if (!element) {
      const timer = setTimeout(() => clearParamRef.current(), GIVE_UP_MS);
      return () => clearTimeout(timer);
    }
    handled.current = highlightId;
    const reduceMotion = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
    element.scrollIntoView?.({ block: "center", behavior: reduceMotion ? "auto" : "smooth" });
    element.classList.add(HIGHLIGHT_CLASS);
    // Not cleared when the effect re-runs: the flash must always end.
    flashTimer.current = setTimeout(() => {
      element.classList.remove(HIGHLIGHT_CLASS);
      clearParamRef.current();
    }, FLASH_MS);
  }, [highlightId, mountTick]);
  useEffect(() => () => clearTimeout(flashTimer.current), []);

  return { register, highlightId };
}
