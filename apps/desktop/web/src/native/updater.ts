// The shell's updater. Its contract:
//   plugin:updater|check -> null (nothing newer) or {version, currentVersion, date?, body?}
//   plugin:updater|download_and_install -> null once installed; while it runs the shell
//     sends "updater://download-progress" to the calling window with {event, data}:
//     {"Started", {contentLength}}, {"Progress", {chunkLength}}, {"Finished"}.
// Only the main window may call it; elsewhere the shell refuses and these reject.
import { z } from "../lib/zod";
import { invokePlugin, isDesktopShell } from "./bridge";
import { onNativeEvent, type EventPayload } from "./events";

const availableUpdateSchema = z.object({
  version: z.string(),
  currentVersion: z.string().optional(),
  date: z.string().nullish(),
  body: z.string().nullish(),
});
export type AvailableUpdate = z.output<typeof availableUpdateSchema>;
export type UpdateProgress = EventPayload<"updater://download-progress">;

/** The newer release on offer, or null when there is none (always null outside the shell). */
export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  if (!isDesktopShell()) return null;
  return availableUpdateSchema.nullable().parse(await invokePlugin("updater", "check"));
}

/** Downloads and installs the release on offer, reporting progress as it goes. */
export async function downloadAndInstallUpdate(onProgress: (progress: UpdateProgress) => void): Promise<void> {
  if (!isDesktopShell()) throw new Error("Updates are installed by the desktop app.");
  const stop = onNativeEvent("updater://download-progress", onProgress);
  try {
    await invokePlugin("updater", "download_and_install");
  } finally {
    stop();
  }
}
