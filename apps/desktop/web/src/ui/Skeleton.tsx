import type { HTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

/** A grey placeholder block that pulses while its content loads; size it with `className`. */
export function Skeleton({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div aria-hidden className={mergeClasses("animate-pulse rounded-md bg-surface-raised", className)} {...props} />;
}

/** A page-sized placeholder: a heading line and a few rows. */
export function PageSkeleton() {
  return (
    <div className="flex flex-col gap-4 p-2" role="status" aria-label="Loading">
      <Skeleton className="h-7 w-1/3" />
      {[0, 1, 2, 3].map((row) => (
        <Skeleton key={row} className="h-14 w-full" />
      ))}
    </div>
  );
}
