import { lazy, Suspense, useEffect, useLayoutEffect } from "react";
import { Routes, useLocation } from "react-router";
// The toasts come with the first page; the rest of the frame waits for a signed-in page.
import { ToastViewport } from "../features/layout/ToastViewport";
import { notePageChange } from "../lib/pageVisits";
import { isMainWindow } from "../native";
import { useAuthStore } from "../stores/authStore";
import { appRoutes } from "./routes";
import { useFirstPageShown } from "./startup/useFirstPageShown";
import { useSignedInExtrasWanted } from "./startup/useSignedInExtrasWanted";

/** Fixed for the life of the page: the shell gives each window its label once. */
const inMainWindow = isMainWindow();

// Not on the way to the first page: loaded once it has been painted.
const MainWindowExtras = lazy(async () => ({ default: (await import("./mainWindowExtras")).MainWindowExtras }));

export function AppRoot() {
  const signedInExtras = useSignedInExtrasWanted(inMainWindow);
  const init = useAuthStore((state) => state.init);
  // Every window reads the shared sign-in session; the work beyond that is the main window's.
  useEffect(() => void init(), [init]);
  // The work beside the pages waits for the first page to be painted.
  const firstPageShown = useFirstPageShown();
  // A new page is a new visit, counted before its effects run (a quick start asked on the
  // page before is not the new page's).
  const { pathname } = useLocation();
  useLayoutEffect(notePageChange, [pathname]);
  // Every window reports its own crashes.
  useEffect(() => {
    if (firstPageShown) void import("../features/crashReports").then((crashes) => crashes.installCrashReporting());
  }, [firstPageShown]);

  return (
    <>
      <Routes>{appRoutes}</Routes>
      {inMainWindow && firstPageShown && (
        <Suspense fallback={null}>
          <MainWindowExtras signedInExtras={signedInExtras} />
        </Suspense>
      )}
      {/* Once, beside every page: toasts show on full-screen pages and sign-in pages too. */}
      <ToastViewport />
    </>
  );
}
