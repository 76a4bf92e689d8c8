import type { ReactNode } from "react";
import type { ReadOutcome } from "../lib/read";
import { mergeClasses } from "../lib/mergeClasses";
import { Button } from "./Button";
import { Spinner } from "./Spinner";

export interface ReadViewProps<T> {
  read: ReadOutcome<T>;
  /** The failure's title, "Couldn't load documents"; the reason shows under it. */
  failureTitle: string;
  /** Reads again; the failure offers "Try again" with it. */
  retry?: () => void;
  /** Shown while loading (default: a spinner and "Loading…"). */
  loading?: ReactNode;
  /** The data, empty or not: the only place an empty state may show. */
  children: (data: T) => ReactNode;
  /** Inline in a panel or card rather than as a page's body. */
  compact?: boolean;
  className?: string;
}

/** Shows a read's three outcomes: loading, failed with the reason and a retry, or the data. */
export function ReadView<T>({ read, failureTitle, retry, loading, children, compact, className }: ReadViewProps<T>) {
  if (read.state === "ready") return <>{children(read.data)}</>;
  if (read.state === "loading") {
    return (
      <>
        {loading ?? (
          <p className={mergeClasses("flex items-center gap-2 text-sm text-muted", compact ? "py-1" : "py-6", className)}>
            <Spinner /> Loading…
          </p>
        )}
      </>
    );
  }
  return <ReadFailure title={failureTitle} reason={read.error} retry={retry} compact={compact} className={className} />;
}

export interface ReadFailureProps {
  title: string;
  reason: string;
  retry?: () => void;
  compact?: boolean;
  className?: string;
}

/** A read that failed: what could not be read, why, and a way to read it again. */
export function ReadFailure({ title, reason, retry, compact, className }: ReadFailureProps) {
  return (
    <div
      role="alert"
      className={mergeClasses(
        "flex flex-col gap-1 rounded-lg border border-dashed border-border text-sm",
        compact ? "px-3 py-2" : "items-center px-6 py-10 text-center",
        className,
      )}
    >
      <p className="font-medium">{title}</p>
      <p className="text-muted">{reason}</p>
      {retry && (
        <div className="mt-1">
          <Button size="sm" variant="outline" onClick={retry}>
            Try again
          </Button>
        </div>
      )}
    </div>
  );
}
