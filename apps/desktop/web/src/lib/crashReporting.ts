// The seam between the interface and crash reporting: pages, stores and the error boundary
// report here, and crash reporting (features/crashReports) registers itself once it is
// installed. Until then reports go nowhere; a failing reporter never breaks its caller.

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

export function setCrashReporter(next: CrashReporter | null): void {
  reporter = next;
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
  const current = reporter;
  if (current) guarded(() => current.reportError(source, error, metadata, options));
}

/** What an error boundary caught while rendering, with the first lines of its component stack. */
export function reportRenderError(error: unknown, componentStack: string | null | undefined, metadata: Record<string, unknown> = {}): void {
  const stack = (componentStack ?? "").split("\n").filter(Boolean).slice(0, 8).join("\n");
  reportError("renderer.error_boundary", error, { ...metadata, component_stack: stack });
}

export function reportToast(toast: ToastReport): void {
  const current = reporter;
  if (current) guarded(() => current.reportToast(toast));
}

/** The meeting the live page shows (null when it closes); reports without their own carry it. */
export function setActiveMeetingContext(meetingId: string | null): void {
  activeMeeting = meetingId;
}

export function activeMeetingContext(): string | null {
  return activeMeeting;
}
