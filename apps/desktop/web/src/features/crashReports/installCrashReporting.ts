import { loadBackendClient } from "../../backend/lazyClient";
import { setCrashReporter } from "../../lib/crashReporting";
import { appVersion, isDesktopShell, onNativeEvent, osPlatform, osVersion } from "../../native";
import { createCrashReporter, listenForCrashes, type CrashEnvironment, type CrashReport } from "./crashReports";

async function readEnvironment(): Promise<CrashEnvironment> {
  const environment: CrashEnvironment = { user_agent: navigator.userAgent };
  if (!isDesktopShell()) return environment;
  const [version, platform, osRelease] = await Promise.allSettled([appVersion(), osPlatform(), osVersion()]);
  if (version.status === "fulfilled" && version.value) environment.app_version = version.value;
  if (platform.status === "fulfilled" && platform.value) environment.os_platform = platform.value;
  if (osRelease.status === "fulfilled" && osRelease.value) environment.os_version = osRelease.value;
  return environment;
}

async function sendToBackend(report: CrashReport): Promise<void> {
  const { error } = await (await loadBackendClient()).functions.invoke("report-crash", { body: report });
  if (error) throw error;
}

let installed = false;

/** Once per page: the listeners, the native panic event and the reporter behind the seam. */
export function installCrashReporting(): void {
  if (installed || typeof window === "undefined") return;
  installed = true;
  const reporter = createCrashReporter({ send: sendToBackend, environment: readEnvironment });
  setCrashReporter(reporter);
  listenForCrashes(reporter, window);
  if (isDesktopShell()) {
    try {
      onNativeEvent("native_panic", (panic) => {
        void reporter.send({
          source: "native.panic",
          message: panic.message || "Native panic",
          metadata: { location: panic.location || null },
        });
      });
    } catch (error) {
      console.debug("native panic listener install failed", error);
    }
  }
}
