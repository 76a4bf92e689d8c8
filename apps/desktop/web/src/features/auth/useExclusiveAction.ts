import { useCallback, useRef, useState } from "react";

/**
 * Runs one action at a time: a second start while the first is still running is ignored
 * (a double-clicked submit must not sign up twice). `busy` drives the button's label.
 */
export function useExclusiveAction(): [busy: boolean, run: (action: () => Promise<void>) => Promise<void>] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (action: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await action();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return [busy, run];
}
