import { useCallback, type MouseEvent } from "react";
import { currentWindow } from "../../native";

/**
 * A primary-button press on an element marked `data-drag-region` (and not inside a control
 * marked `data-no-drag`) moves the window. Put the returned handler on the page's root.
 */
export function useDragRegion(): (event: MouseEvent) => void {
  return useCallback((event: MouseEvent) => {
    if (event.button !== 0) return;
    const target = event.target as Element | null;
    if (!target?.closest("[data-drag-region]") || target.closest("[data-no-drag]")) return;
    currentWindow.startDragging().catch(() => {});
  }, []);
}
