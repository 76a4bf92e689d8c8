import { useEffect } from "react";
import { readStored, writeStored } from "../../lib/storage";
import {
  isNotificationPermissionGranted,
  onNativeEvent,
  requestNotificationPermission,
  sendNotification,
} from "../../native";

export const FIRST_HIDE_SHOWN_KEY = "velmor.first-hide-to-tray.shown";

/** Tells the user once per installation that closing the window left Velmor running. */
export async function showFirstHideNotice(): Promise<void> {
  if (readStored(FIRST_HIDE_SHOWN_KEY)) return;
  try {
    let granted = await isNotificationPermissionGranted();
    if (!granted) granted = (await requestNotificationPermission()) === "granted";
    if (!granted) return;
    await sendNotification("Velmor is still running", "Find it in the system tray. Use the tray menu to quit fully.");
    writeStored(FIRST_HIDE_SHOWN_KEY, "1");
  } catch {
    // a missing notice is no reason to bother the user
  }
}

export function useFirstHideNotice(): void {
  useEffect(() => onNativeEvent("first_hide_to_tray", () => void showFirstHideNotice()), []);
}
