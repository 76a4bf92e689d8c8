// What the main window adds once the signed-in surfaces are first wanted: the runtime seams
// between the areas, then the root slots (command palette, tour overlay, update progress).
// A signed-out window shows only the account pages and loads none of it.
import { Suspense, useEffect, useState } from "react";
import { useNavigate, type NavigateFunction } from "react-router";
import { useCommandPaletteStore } from "../features/assist";
import { rootSlots } from "./layoutSlots";
import { signedInWork } from "./lifecycle";

/** Once per page load: a remount must not connect the seams again. */
let begun: Promise<void> | null = null;

function beginSignedInWork(navigate: NavigateFunction): Promise<void> {
  begun ??= Promise.all(
    signedInWork.map(async (load) => {
      try {
        // Started for the life of the page: never ended.
        await (await load()).start({ navigate });
      } catch (error) {
        console.error("signed-in start-up failed", error);
      }
    }),
  ).then(() => undefined);
  return begun;
}

/** `openPalette`: the palette's shortcut was pressed before this loaded; it opens once here. */
export function SignedInExtras({ openPalette }: { openPalette: boolean }) {
  const navigate = useNavigate();
  // The slots read the seams: they render once every seam is connected.
  const [seamsConnected, setSeamsConnected] = useState(false);
  useEffect(() => {
    let mounted = true;
    void beginSignedInWork(navigate).then(() => {
      if (!mounted) return;
      setSeamsConnected(true);
      if (openPalette) useCommandPaletteStore.getState().setOpen(true);
    });
    return () => {
      mounted = false;
    };
    // Once per mount; a later shortcut press is the palette's own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (!seamsConnected) return null;
  return (
    <>
      {rootSlots.map((RootSlot, index) => (
        <Suspense key={index} fallback={null}>
          <RootSlot />
        </Suspense>
      ))}
    </>
  );
}
