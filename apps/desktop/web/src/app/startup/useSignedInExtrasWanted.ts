import { useEffect, useState } from "react";
import { useAuthStore } from "../../stores/authStore";

/** Cmd+K or Ctrl+K: the palette's shortcut, which works signed out too. */
function isPaletteShortcut(event: KeyboardEvent): boolean {
  return (event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "k";
}

export interface SignedInExtrasWanted {
  wanted: boolean;
  /** The palette's shortcut was pressed before the extras were there: it opens once they are. */
  openPalette: boolean;
}

/**
 * Whether the main window's signed-in extras (seams, palette, tour overlay, update progress)
 * are wanted: from the first signed-in user or the first press of the palette's shortcut
 * on, for the life of the page. Listens from the first render, so an early press is kept.
 * Only the main window has them (`inMainWindow`).
 */
export function useSignedInExtrasWanted(inMainWindow: boolean): SignedInExtrasWanted {
  const signedIn = useAuthStore((state) => state.user !== null);
  const [wanted, setWanted] = useState<SignedInExtrasWanted>({ wanted: signedIn, openPalette: false });
  if (signedIn && !wanted.wanted) setWanted({ wanted: true, openPalette: false });

  useEffect(() => {
    if (!inMainWindow || wanted.wanted) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isPaletteShortcut(event)) return;
      event.preventDefault();
      setWanted({ wanted: true, openPalette: true });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [inMainWindow, wanted.wanted]);
  return wanted;
}
