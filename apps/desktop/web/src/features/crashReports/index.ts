// Crash reporting: installed once per window; other features report through lib/crashReporting.
export { installCrashReporting } from "./installCrashReporting";
export { isCrashReportingEnabled, setCrashReportingEnabled, CRASH_REPORTS_KEY } from "./crashReports";
export { reportError, reportToast, setActiveMeetingContext } from "../../lib/crashReporting";
