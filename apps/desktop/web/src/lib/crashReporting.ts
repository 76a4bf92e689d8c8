// The seam between the interface and crash reporting: pages and the error boundary report
// here, and crash reporting registers itself once it is installed. Until then reports go
// nowhere; a failing reporter never breaks its caller.

/** Where a report belongs and how loud it is (default level: error). */
export interface ReportOptions {
  meeting_id?: string;
  level?: "info" | "warning" | "error";
}

export interface CrashReporter {
  reportError(
    source: string,
    error: unknown,
    metadata?: Record<string, unknown>,
    options?: ReportOptions,
  ): void | Promise<void>;
  reportToast(toast: { title: string; description?: string; variant: string }): void | Promise<void>;
}

let reporter: CrashReporter | null = null;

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

export function reportToast(toast: { title: string; description?: string; variant: string }): void {
  const current = reporter;
  if (current) guarded(() => current.reportToast(toast));
}
