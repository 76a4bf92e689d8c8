import { Suspense, useEffect } from "react";
import { Routes } from "react-router";
import { ToastViewport } from "../features/layout";
import { isMainWindow } from "../native";
import { useAuthStore } from "../stores/authStore";
import { rootSlots } from "./layoutSlots";
import { appRoutes } from "./routes";
import { MainWindowEffects } from "./startup/MainWindowEffects";

/** Fixed for the life of the page: the shell gives each window its label once. */
const inMainWindow = isMainWindow();

export function AppRoot() {
  const init = useAuthStore((state) => state.init);
  // Every window reads the shared sign-in session; the work beyond that is the main window's.
  useEffect(() => void init(), [init]);
  // Every window reports its own crashes.
  useEffect(() => void import("../features/crashReports").then((crashes) => crashes.installCrashReporting()), []);

  return (
    <>
      {inMainWindow && <MainWindowEffects />}
      <Routes>{appRoutes}</Routes>
      {inMainWindow &&
        rootSlots.map((RootSlot, index) => (
          <Suspense key={index} fallback={null}>
            <RootSlot />
          </Suspense>
        ))}
      {/* Once, beside every page: toasts show on full-screen pages and sign-in pages too. */}
      <ToastViewport />
    </>
  );
}
