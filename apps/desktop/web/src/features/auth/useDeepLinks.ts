import { useEffect } from "react";
import { useNavigate } from "react-router";
import { currentDeepLinks, isDesktopShell, onDeepLinks } from "../../native";
import { routeDeepLink } from "./deepLinks";

/** The launch URLs are routed once per page, however often the hook mounts. */
let launchUrlsHandled = false;

/**
 * Routes the URLs the app was launched with, then every "velmor://" link the running app
 * receives. Only inside the desktop shell.
 */
export function useDeepLinks(): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (!isDesktopShell()) return;
    let mounted = true;
    let unlisten: (() => void) | null = null;
    const go = (path: string) => void navigate(path);

    (async () => {
      try {
        const launchUrls = await currentDeepLinks();
        if (mounted && !launchUrlsHandled && launchUrls.length > 0) {
          launchUrlsHandled = true;
          for (const url of launchUrls) await routeDeepLink(url, go);
        }
        const stop = onDeepLinks((urls) => {
          for (const url of urls) void routeDeepLink(url, go);
        });
        if (mounted) unlisten = stop;
        else stop();
      } catch (error) {
        console.error("deep-link: failed to register listener", error);
      }
    })();

    return () => {
      mounted = false;
      unlisten?.();
    };
  }, [navigate]);
}
