import { MAIN_WINDOW_LABEL, windowLabel } from "../../native";

/** Windows whose pages show none of the user's data: the pill's meter and the meeting banner. */
const WINDOWS_WITHOUT_SESSION: readonly string[] = ["pill", "meeting-banner"];

/**
 * Whether this window's pages read the sign-in session. The pill and the banner do without
 * it, and so without the backend client that reading it loads: the pill stays open for a
 * whole meeting in the same web process as the main window.
 */
export function windowReadsSession(): boolean {
  return !WINDOWS_WITHOUT_SESSION.includes(windowLabel() ?? MAIN_WINDOW_LABEL);
}
