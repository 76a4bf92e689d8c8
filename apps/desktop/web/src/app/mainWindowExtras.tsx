// What only the main window runs beside its pages: the start-up work and native events, and,
// once they are wanted (a user signs in, or the palette is asked for), the signed-in extras
// in a chunk of their own. This loads after the first page has rendered, so the sign-in
// form does not wait for it.
import { lazy, Suspense } from "react";
import { MainWindowEffects } from "./startup/MainWindowEffects";
import { SignOutQuestion } from "./startup/SignOutQuestion";
import type { SignedInExtrasWanted } from "./startup/useSignedInExtrasWanted";

const SignedInExtras = lazy(async () => ({ default: (await import("./signedInExtras")).SignedInExtras }));

export function MainWindowExtras({ signedInExtras }: { signedInExtras: SignedInExtrasWanted }) {
  return (
    <>
      <MainWindowEffects />
      <SignOutQuestion />
      {signedInExtras.wanted && (
        <Suspense fallback={null}>
          <SignedInExtras openPalette={signedInExtras.openPalette} />
        </Suspense>
      )}
    </>
  );
}
