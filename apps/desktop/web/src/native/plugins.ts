// Typed calls of the shell's own facilities (its plugins, "plugin:{plugin}|{command}"):
// opening links, the application and OS identity, notifications, deep links and the
// process. Argument and result shapes follow the shell's plugin contract; each function
// answers a fallback outside the desktop shell.
import { isHttpUrl, isWebOrMailUrl } from "../lib/links";
import { invokePlugin, isDesktopShell, type Unlisten } from "./bridge";

async function shellOpen(url: string): Promise<void> {
  await invokePlugin("shell", "open", { path: url });
}

/**
 * Opens a web page or a mail address with the system's default handler. Anything else is
 * refused: a link that reaches here may have come from outside and could name a program.
 */
export async function openExternal(url: string): Promise<void> {
  if (!isWebOrMailUrl(url)) throw new Error("Only web and e-mail links can be opened.");
  if (!isDesktopShell()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  await shellOpen(url);
}

/** Opens a link from the backend or a model: http and https only. */
export async function openWebLink(url: string): Promise<void> {
  if (!isHttpUrl(url)) throw new Error("Only web links can be opened.");
  await openExternal(url);
}

const SETTINGS_PAGE_SCHEMES = ["ms-settings:", "x-apple.systempreferences:"];

/** Opens one of the system's own settings pages; nothing outside the shell. */
export async function openSettingsPage(url: string): Promise<void> {
  if (!SETTINGS_PAGE_SCHEMES.some((scheme) => url.startsWith(scheme))) {
    throw new Error("Not a system settings page.");
  }
  if (!isDesktopShell()) return;
  await shellOpen(url);
}

/** A plugin's text answer; anything else is a failure of the shell. */
function answeredText(answer: unknown, command: string): string {
  if (typeof answer !== "string") throw new Error(`plugin:${command} answered ${typeof answer}, not text`);
  return answer;
}

/** The application's version, or null outside the shell. */
export async function appVersion(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return answeredText(await invokePlugin("app", "version"), "app|version");
}

/** The OS platform name ("linux", "macos", "windows"), or null outside the shell. */
export async function osPlatform(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return answeredText(await invokePlugin("os", "platform"), "os|platform");
}

/** The OS version ("12" on Debian 12), or null outside the shell. */
export async function osVersion(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return answeredText(await invokePlugin("os", "version"), "os|version");
}

/**
 * The URLs the application was launched with. Only the main window may read them; in the
 * others the shell refuses the command and this rejects.
 */
export async function currentDeepLinks(): Promise<string[]> {
  if (!isDesktopShell()) return [];
  const urls = await invokePlugin<unknown>("deep-link", "get_current");
  return Array.isArray(urls) ? urls.filter((url): url is string => typeof url === "string") : [];
}

export async function isNotificationPermissionGranted(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  return (await invokePlugin<unknown>("notification", "is_permission_granted")) === true;
}

/** Asks the user for notification permission; answers "granted", "denied" or "default". */
export async function requestNotificationPermission(): Promise<string> {
  if (!isDesktopShell()) return "denied";
  const answer = await invokePlugin<unknown>("notification", "request_permission");
  return typeof answer === "string" ? answer : "default";
}

/** A system notification; nothing outside the shell. */
export async function sendNotification(title: string, body: string): Promise<void> {
  if (!isDesktopShell()) return;
  await invokePlugin("notification", "notify", { options: { title, body } });
}

/** Relaunches the application (after an installed update); reloads the page in a browser. */
export async function restartApp(): Promise<void> {
  if (!isDesktopShell()) {
    window.location.reload();
    return;
  }
  await invokePlugin("process", "restart");
}
