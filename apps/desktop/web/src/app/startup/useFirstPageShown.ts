import { useEffect, useState } from "react";
import { useAuthStore } from "../../stores/authStore";
import { nextFramePainted } from "./bootSplash";

/**
 * True once the window's first page (past the session check) has been painted with its
 * fonts. The work that runs beside the pages (crash reporting, the main window's start-up
 * work and native events) waits for it, so that its scripts do not hold the page back.
 */
export function useFirstPageShown(): boolean {
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!isInitialized || shown) return;
    let mounted = true;
    // Where the page has no font loading to follow (a test's document), the frame alone.
    const fontsReady = "fonts" in document ? document.fonts.ready : Promise.resolve();
    void fontsReady
      .then(nextFramePainted)
      .then(() => mounted && setShown(true));
    return () => {
      mounted = false;
    };
  }, [isInitialized, shown]);
  return shown;
}
