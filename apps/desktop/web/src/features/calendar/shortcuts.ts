// Keyboard shortcuts of the calendar page.
import { useEffect, useRef } from "react";

export type CalendarShortcut = "day" | "week" | "month" | "today" | "previous" | "next" | "new";

const KEYS: Record<string, CalendarShortcut> = {
  d: "day",
  w: "week",
  m: "month",
  t: "today",
  ArrowLeft: "previous",
  k: "previous",
  ArrowRight: "next",
  j: "next",
  n: "new",
};

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT";
}

/**
 * The shortcut a key press means, or null: keys typed into a field, and chords with Ctrl,
 * Alt or Meta (Ctrl+K belongs to the command palette), are not the calendar's.
 */
export function calendarShortcutOf(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "metaKey" | "target">): CalendarShortcut | null {
  if (event.ctrlKey || event.altKey || event.metaKey || isTyping(event.target)) return null;
  return KEYS[event.key] ?? null;
}

/**
 * True while a modal layer (a guided tour, a dialog) is over the page: the keyboard is that
 * layer's then, and a shortcut would act on the page beneath it.
 */
function modalLayerIsOpen(): boolean {
  return document.querySelector('[aria-modal="true"]') !== null;
}

export function useCalendarShortcuts(enabled: boolean, handle: (shortcut: CalendarShortcut) => void): void {
  const handler = useRef(handle);
  handler.current = handle;
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      // A key something else already took is not handled a second time.
      if (event.defaultPrevented || modalLayerIsOpen()) return;
      const shortcut = calendarShortcutOf(event);
      if (!shortcut) return;
      event.preventDefault();
      handler.current(shortcut);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [enabled]);
}
