// What only the main window runs beside its pages: the start-up work and native events, and
// the root slots (command palette, tour overlay, update progress). It loads in a chunk of its
// own, after the first page has rendered, so the sign-in form does not wait for it.
import { Suspense } from "react";
import { rootSlots } from "./layoutSlots";
import { MainWindowEffects } from "./startup/MainWindowEffects";

export function MainWindowExtras() {
  return (
    <>
      <MainWindowEffects />
      {rootSlots.map((RootSlot, index) => (
        <Suspense key={index} fallback={null}>
          <RootSlot />
        </Suspense>
      ))}
    </>
  );
}
