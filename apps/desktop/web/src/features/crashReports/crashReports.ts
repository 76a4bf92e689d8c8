// Crash reporting: uncaught errors, unhandled rejections, native panics, error and warning
// toasts and explicit reports go, de-duplicated, to the backend function "report-crash"
// unless the user switched reporting off. Reports carry the signed-in user's session (the
// backend client sends it) and the meeting they concern, so they are not anonymous.
import {
  activeMeetingContext,
  type CrashLevel,
  type CrashReporter,
  type ReportOptions,
  type ToastReport,
} from "../../lib/crashReporting";
import { readStored, writeStored } from "../../lib/storage";

export const CRASH_REPORTS_KEY = "velmor:crashReports";
const DEDUPE_WINDOW_MS = 60_000;
const DEDUPE_ENTRIES = 50;
const KEY_MESSAGE_CHARS = 200;

export type CrashSource =
  | "renderer.window_error"
  | "renderer.unhandled_promise"
  | "native.panic"
  | "renderer.error_boundary"
  | "renderer.manual";

export interface CrashEnvironment {
  user_agent?: string;
  app_version?: string;
  os_platform?: string;
  os_version?: string;
}

export interface CrashReport extends CrashEnvironment {
  source: string;
  level: CrashLevel;
  message: string;
  stack?: string;
  route?: string;
  meeting_id?: string;
  metadata?: Record<string, unknown>;
}

export interface CrashReportInput {
  source: string;
  message: string;
  level?: CrashLevel;
  stack?: string;
  meeting_id?: string;
  metadata?: Record<string, unknown>;
}

/** Absent, unreadable or anything but "off" means on. */
export function isCrashReportingEnabled(): boolean {
  return readStored(CRASH_REPORTS_KEY) !== "off";
}

export function setCrashReportingEnabled(enabled: boolean): void {
  writeStored(CRASH_REPORTS_KEY, enabled ? "on" : "off");
}

/** The same report (source and the start of its message) goes out at most once a minute. */
export class ReportDeduper {
  private entries: { key: string; sentAt: number }[] = [];

  constructor(private readonly now: () => number = Date.now) {}

  admit(source: string, message: string): boolean {
    const key = `${source}|${message.slice(0, KEY_MESSAGE_CHARS)}`;
    const now = this.now();
    const entry = this.entries.find((candidate) => candidate.key === key);
    if (entry) {
      if (now - entry.sentAt < DEDUPE_WINDOW_MS) return false;
      entry.sentAt = now;
      return true;
    }
    this.entries.push({ key, sentAt: now });
    if (this.entries.length > DEDUPE_ENTRIES) {
      let oldest = 0;
      this.entries.forEach((candidate, at) => {
        if (candidate.sentAt < this.entries[oldest].sentAt) oldest = at;
      });
      this.entries.splice(oldest, 1);
    }
    return true;
  }
}

function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : fallback;
}

function stackOf(error: unknown): string | undefined {
  return error instanceof Error && error.stack ? error.stack : undefined;
}

/** Keeps only the fields that have a value. */
function withoutEmpty<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, field]) => field !== undefined && field !== null)) as T;
}

export interface ReporterDeps {
  send: (report: CrashReport) => Promise<void>;
  /** Read once, at the first report that needs it. */
  environment: () => Promise<CrashEnvironment>;
  route?: () => string;
  now?: () => number;
}

export interface CrashReportSender extends CrashReporter {
  send(input: CrashReportInput): Promise<void>;
}

export function createCrashReporter(deps: ReporterDeps): CrashReportSender {
  const deduper = new ReportDeduper(deps.now);
  let environment: Promise<CrashEnvironment> | null = null;
  const route = deps.route ?? (() => window.location.pathname);

  async function send(input: CrashReportInput): Promise<void> {
    try {
      if (!isCrashReportingEnabled()) return;
      // Before anything is awaited, so two identical reports in a row send once.
      if (!deduper.admit(input.source, input.message)) return;
      environment ??= deps.environment().catch(() => ({}));
      const report: CrashReport = withoutEmpty({
        ...(await environment),
        source: input.source,
        level: input.level ?? "error",
        message: input.message,
        stack: input.stack,
        route: route(),
        meeting_id: input.meeting_id ?? activeMeetingContext() ?? undefined,
        metadata: input.metadata,
      });
      await deps.send(report);
    } catch (error) {
      console.debug("crash report failed", error);
    }
  }

  return {
    send,
    reportError(source: string, error: unknown, metadata?: Record<string, unknown>, options?: ReportOptions) {
      return send({
        source,
        message: errorText(error, "Unknown error"),
        stack: stackOf(error),
        level: options?.level,
        meeting_id: options?.meeting_id,
        metadata,
      });
    },
    reportToast(toast: ToastReport) {
      if (toast.variant !== "error" && toast.variant !== "warning") return;
      return send({
        source: "renderer.manual",
        level: toast.variant,
        message: toast.description ? `${toast.title} — ${toast.description}` : toast.title,
        metadata: { kind: "toast" },
      });
    },
  };
}

/** A script file name for the report, at most 200 characters. */
export function shortFileName(filename: string | undefined): string | null {
  if (!filename) return null;
  return filename.length > 200 ? `${filename.slice(0, 199)}…` : filename;
}

/** The three page-level listeners; answers what removes them. */
export function listenForCrashes(reporter: CrashReportSender, target: Window): () => void {
  const onError = (event: ErrorEvent) => {
    void reporter.send({
      source: "renderer.window_error",
      message: event.message || "Uncaught error",
      stack: stackOf(event.error),
      metadata: { filename: shortFileName(event.filename), lineno: event.lineno, colno: event.colno },
    });
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    void reporter.send({
      source: "renderer.unhandled_promise",
      message: errorText(event.reason, "Unhandled promise rejection"),
      stack: stackOf(event.reason),
    });
  };
  target.addEventListener("error", onError);
  target.addEventListener("unhandledrejection", onRejection);
  return () => {
    target.removeEventListener("error", onError);
    target.removeEventListener("unhandledrejection", onRejection);
  };
}

