import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { useAuthStore } from "../stores/authStore";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppRoot } from "./AppRoot";

/** Renders the interface into the root element, replacing the static splash. */
export function startInterface(): void {
  // Begun before the first render: a window known to be signed out (no stored session) is
  // initialised at once, and its first render is the sign-in form rather than a splash.
  void useAuthStore.getState().init();
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <AppErrorBoundary>
        <BrowserRouter>
          <AppRoot />
        </BrowserRouter>
      </AppErrorBoundary>
    </StrictMode>,
  );
}
