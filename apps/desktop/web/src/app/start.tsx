import "../styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { useAuthStore } from "../stores/authStore";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppRoot } from "./AppRoot";

/**
 * The shell opens the main window on its entry file, which the route table sends on to
 * "/", and "/" sends a signed-out user on to the sign-in page: each hop is a render and a
 * frame later. A window known to be signed out that starts there starts at the sign-in
 * page itself.
 */
function skipSignedOutStartRedirects(): void {
  const { pathname } = window.location;
  if (pathname === "/index.html" || pathname === "/") window.history.replaceState(window.history.state, "", "/sign-in");
}

/** Renders the interface into the root element, replacing the static splash. */
export function startInterface(): void {
  // Begun before the first render: a window known to be signed out (no stored session) is
  // initialised at once, and its first render is the sign-in form rather than a splash.
  void useAuthStore.getState().init();
  const { isInitialized, user } = useAuthStore.getState();
  if (isInitialized && !user) skipSignedOutStartRedirects();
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
