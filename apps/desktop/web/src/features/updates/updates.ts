// Asking the shell's updater for a newer signed release, and installing it on the user's
// word: never while a recording runs, and never relaunching into a recording that began
// while the release downloaded.
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  isDesktopShell,
  NativeBridge,
  restartApp,
  type UpdateProgress,
} from "../../native";
import { Toasts } from "../../stores/toastStore";
import { useInstallRunningStore, useUpdateBannerStore, useUpdateProgressStore } from "./updateStores";

export type UpdateResult =
  | { kind: "unsupported" }
  | { kind: "error"; message: string }
  | { kind: "available"; version: string }
  | { kind: "up_to_date" }
  | { kind: "skipped_recording" };

export type UpdateCheckSource = "launch" | "background" | "manual";

export const UPDATE_CHECK_INTERVAL_MS = 30 * 60 * 1000;

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}

function upToDate(): UpdateResult {
  Toasts.success("You're up to date", "Velmor is on the latest version.");
  return { kind: "up_to_date" };
}

/**
 * Whether a recording runs. A failed question counts as one: relaunching would end it,
 * and that must not happen on a guess.
 */
async function recordingRuns(): Promise<boolean> {
  try {
    return (await NativeBridge.currentSessionMeetingId()) !== null;
  } catch (error) {
    console.warn("update: couldn't tell whether a recording runs", error);
    return true;
  }
}

export async function checkForUpdates(source: UpdateCheckSource): Promise<UpdateResult> {
  if (!isDesktopShell()) return { kind: "unsupported" };
  const manual = source === "manual";
  let update;
  try {
    update = await checkForUpdate();
  } catch (error) {
    const message = messageOf(error);
    if (manual) Toasts.error("Couldn't check for updates", message);
    return { kind: "error", message };
  }
  if (update) {
    useUpdateBannerStore.getState().setAvailable(update.version);
    if (manual) Toasts.info(`Velmor ${update.version} is available`, "Click “Update now” to install.");
    return { kind: "available", version: update.version };
  }
  useUpdateBannerStore.getState().clear();
  return manual ? upToDate() : { kind: "up_to_date" };
}

function followProgress(event: UpdateProgress): void {
  const progress = useUpdateProgressStore.getState();
  if (event.event === "Started") progress.setTotal(event.data.contentLength);
  else if (event.event === "Progress") progress.addChunk(event.data.chunkLength);
  else progress.setInstalling();
}

/**
 * Downloads, installs and relaunches. Answers "available" once the relaunch is under way
 * (the page ends with it).
 */
/** The install under way, whichever button started it. */
let runningInstall: Promise<UpdateResult> | null = null;

/**
 * One install at a time: a press while one runs (the banner's, then the settings card's)
 * waits for that install instead of starting a second one, which would fail and hide the
 * progress of the first while it finishes and relaunches.
 */
export function installUpdate(): Promise<UpdateResult> {
  if (!runningInstall) {
    useInstallRunningStore.setState({ running: true });
    runningInstall = installOnce().finally(() => {
      runningInstall = null;
      useInstallRunningStore.setState({ running: false });
    });
  }
  return runningInstall;
}

async function installOnce(): Promise<UpdateResult> {
  if (!isDesktopShell()) return { kind: "unsupported" };
  if (await recordingRuns()) {
    Toasts.warning("Recording in progress", "Finish your recording, then update.");
    return { kind: "skipped_recording" };
  }

  let update;
  try {
    update = await checkForUpdate();
  } catch (error) {
    const message = messageOf(error);
    Toasts.error("Update failed", message);
    return { kind: "error", message };
  }
  if (!update) {
    useUpdateBannerStore.getState().clear();
    return upToDate();
  }

  const progress = useUpdateProgressStore.getState();
  progress.start(update.version);
  try {
    await downloadAndInstallUpdate(followProgress);
    // A recording may have started while the release downloaded: the relaunch would end it.
    if (await recordingRuns()) {
      useUpdateProgressStore.getState().reset();
      Toasts.warning(
        "Restart postponed",
        "A recording started during the update. The new version is installed and starts with Velmor's next launch.",
      );
      return { kind: "skipped_recording" };
    }
    await restartApp();
    return { kind: "available", version: update.version };
  } catch (error) {
    const message = messageOf(error);
    useUpdateProgressStore.getState().reset();
    Toasts.error("Update failed", message);
    return { kind: "error", message };
  }
}

let backgroundChecks: ReturnType<typeof setInterval> | null = null;

/** At launch and every 30 minutes for the life of the page; only inside the desktop shell. */
export function startUpdateChecks(): void {
  if (!isDesktopShell()) return;
  void checkForUpdates("launch");
  backgroundChecks ??= setInterval(() => void checkForUpdates("background"), UPDATE_CHECK_INTERVAL_MS);
}

/** Ends the background checks (tests). */
export function stopUpdateChecks(): void {
  if (backgroundChecks !== null) clearInterval(backgroundChecks);
  backgroundChecks = null;
}

/** Bytes as megabytes with one decimal ("12.3"). */
export function formatMegabytes(bytes: number): string {
  return (bytes / 1024 / 1024).toFixed(1);
}
