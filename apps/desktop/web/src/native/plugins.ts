// Typed calls of the shell's plugin commands that the interface uses. Argument and result
// shapes follow the shell's plugin contract; each function answers a fallback outside the
// desktop shell.
import { invokePlugin, isDesktopShell, listen, type Unlisten } from "./bridge";

/** Opens a URL (web page, mail, system settings page) with the system's default handler. */
export async function openExternal(url: string): Promise<void> {
  if (!isDesktopShell()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  await invokePlugin("shell", "open", { path: url });
}

/** The application's version, or null outside the shell. */
export async function appVersion(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return invokePlugin<string>("app", "version");
}

/** The OS platform name ("linux", "macos", "windows"), or null outside the shell. */
export async function osPlatform(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return invokePlugin<string>("os", "platform");
}

export const DEEP_LINK_EVENT = "deep-link://new-url";

/**
 * The URLs the application was launched with. Only the main window may read them; in the
 * others the shell refuses the command and this rejects.
 */
export async function currentDeepLinks(): Promise<string[]> {
  if (!isDesktopShell()) return [];
  const urls = await invokePlugin<string[] | null>("deep-link", "get_current");
  return Array.isArray(urls) ? urls.filter((url): url is string => typeof url === "string") : [];
}

/** Calls `handler` with the URLs of every deep link the running program receives. */
export function onDeepLinks(handler: (urls: string[]) => void): Unlisten {
  return listen<unknown>(DEEP_LINK_EVENT, (payload) => {
    const urls = Array.isArray(payload) ? payload : [payload];
    handler(urls.filter((url): url is string => typeof url === "string"));
  });
}

export async function isNotificationPermissionGranted(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  return (await invokePlugin<boolean | null>("notification", "is_permission_granted")) === true;
}

/** Asks the user for notification permission; answers "granted", "denied" or "default". */
export async function requestNotificationPermission(): Promise<string> {
  if (!isDesktopShell()) return "denied";
  return invokePlugin<string>("notification", "request_permission");
}

export async function sendNotification(title: string, body: string): Promise<void> {
  if (!isDesktopShell()) return;
  await invokePlugin("notification", "notify", { options: { title, body } });
}
