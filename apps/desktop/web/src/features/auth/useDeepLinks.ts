import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { currentDeepLinks, isDesktopShell, onDeepLinks } from "../../native";
import { routeDeepLink, type Navigate } from "./deepLinks";

/** The launch URLs are routed once per page, however often the hook mounts. */
let launchUrlsHandled = false;

/**
 * Routes the URLs the app was launched with, then every "velmor://" link the running app
 * receives. Only inside the desktop shell. The subscription is made on its own, first: a
 * launch URL that cannot be read or routed must not cost the session its deep links, and
 * each URL is routed on its own (`routeDeepLink` never throws).
 */
export function useDeepLinks(): void {
  // The router's navigate changes with every location: kept aside, so that the subscription
  // lives as long as the page. Made again at each change of page, it would leave a moment
  // without a listener, in which a link the shell hands over (one held while no page
  // listened) is dropped.
  const currentNavigate = useNavigate();
  const navigate = useRef(currentNavigate);
  navigate.current = currentNavigate;
  useEffect(() => {
    if (!isDesktopShell()) return;
    let mounted = true;
    const go: Navigate = (path) => void navigate.current(path);

    let unlisten: () => void = () => {};
    try {
      unlisten = onDeepLinks((urls) => {
        for (const url of urls) void routeDeepLink(url, go);
      });
    } catch (error) {
      console.error("deep-link: failed to register listener", error);
    }

    void (async () => {
      let launchUrls: string[];
      try {
        launchUrls = await currentDeepLinks();
      } catch (error) {
        console.error("deep-link: failed to read the launch URLs", error);
        return;
      }
      if (!mounted || launchUrlsHandled || launchUrls.length === 0) return;
      launchUrlsHandled = true;
      for (const url of launchUrls) await routeDeepLink(url, go);
    })();

    return () => {
      mounted = false;
      unlisten();
    };
  }, []);
}
