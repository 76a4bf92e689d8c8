import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AppErrorBoundary } from "./app/AppErrorBoundary";
import { AppRoot } from "./app/AppRoot";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppErrorBoundary>
      <BrowserRouter>
        <AppRoot />
      </BrowserRouter>
    </AppErrorBoundary>
  </StrictMode>,
);
