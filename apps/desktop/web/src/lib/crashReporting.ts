// The seam between the interface and crash reporting: pages, stores and the error boundary
// report here, and crash reporting (features/crashReports) registers itself once it is
// installed. Reports made before that wait for it (the first few, so an early loop cannot
// grow without end); a failing reporter never breaks its caller.

export type CrashLevel = "error" | "warning" | "info";

export interface ReportOptions {
  level?: CrashLevel;
  /** The meeting the report is about; else the active meeting context. */
  meeting_id?: string;
}

export interface ToastReport {
  title: string;
  description?: string;
  variant: string;
}

export interface CrashReporter {
  reportError(
    source: string,
    error: unknown,
    metadata?: Record<string, unknown>,
    options?: ReportOptions,
  ): void | Promise<void>;
  reportToast(toast: ToastReport): void | Promise<void>;
}

let reporter: CrashReporter | null = null;
let activeMeeting: string | null = null;

/** Reports made while no reporter is set, handed to the next one set. */
const EARLY_REPORTS_KEPT = 20;
let early: ((to: CrashReporter) => void)[] = [];

function toReporter(report: (to: CrashReporter) => void | Promise<void>): void {
  const current = reporter;
  if (current) guarded(() => report(current));
  else if (early.length < EARLY_REPORTS_KEPT) early.push((to) => guarded(() => report(to)));
}

export function setCrashReporter(next: CrashReporter | null): void {
  reporter = next;
  if (!next) return;
  const waiting = early;
  early = [];
  waiting.forEach((report) => report(next));
}

/** Whether crash reporting has registered itself (one of the application's runtime seams). */
export function crashReporterConnected(): boolean {
  return reporter !== null;
}

function guarded(run: () => void | Promise<void>): void {
  try {
    void Promise.resolve(run()).catch(() => {});
  } catch {
    // see above
  }
}

export function reportError(
  source: string,
  error: unknown,
  metadata?: Record<string, unknown>,
  options?: ReportOptions,
): void {
  // A report that waits keeps the meeting it was made in.
  const meeting = options?.meeting_id ?? (reporter ? undefined : (activeMeeting ?? undefined));
  const withMeeting = meeting ? { ...options, meeting_id: meeting } : options;
  toReporter((to) => to.reportError(source, error, metadata, withMeeting));
}

/** What an error boundary caught while rendering, with the first lines of its component stack. */
export function reportRenderError(error: unknown, componentStack: string | null | undefined, metadata: Record<string, unknown> = {}): void {
  const stack = (componentStack ?? "").split("\n").filter(Boolean).slice(0, 8).join("\n");
  reportError("renderer.error_boundary", error, { ...metadata, component_stack: stack });
}

export function reportToast(toast: ToastReport): void {
  toReporter((to) => to.reportToast(toast));
}

/** The meeting the live page shows (null when it closes); reports without their own carry it. */
export function setActiveMeetingContext(meetingId: string | null): void {
  activeMeeting = meetingId;
}

export function activeMeetingContext(): string | null {
  return activeMeeting;
}
