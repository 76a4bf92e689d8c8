import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useDeepLinks } from "../../features/auth/useDeepLinks";
import { ControlServerClient } from "../../native";
import { startupWork } from "../lifecycle";
import { runWork } from "./runWork";
import { useFirstHideNotice } from "./useFirstHideNotice";
import { useOpenMeetingNavigation } from "./useOpenMeetingNavigation";
import { useUserLifecycle } from "./useUserLifecycle";

/** Once per page load: a remount of the root must not start timers and listeners again. */
let startupBegun = false;

function useStartupWork(): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (startupBegun) return;
    startupBegun = true;
    void ControlServerClient.prefetchControlServerInfo();
    // Started for the life of the page: never ended.
    runWork("start-up", startupWork, (work) => work.start({ navigate }));
  }, [navigate]);
}

/**
 * The start-up work that belongs to the application, not to each window: every window
 * loads the same interface, and running this in the companion windows too would repeat
 * timers and notices and let a companion window navigate itself to a meeting page.
 * Rendered in the main window only.
 */
export function MainWindowEffects() {
  useStartupWork();
  useUserLifecycle();
  useDeepLinks();
  useOpenMeetingNavigation();
  useFirstHideNotice();
  return null;
}
