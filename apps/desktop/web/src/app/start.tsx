import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppRoot } from "./AppRoot";

/** Renders the interface into the root element, replacing the static splash. */
export function startInterface(): void {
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
