import * as ProgressPrimitive from "@radix-ui/react-progress";
import { mergeClasses } from "../lib/mergeClasses";

/** A bar filled to `value` percent (0 to 100). */
export function Progress({ value, className }: { value: number; className?: string }) {
  const clamped = Math.min(100, Math.max(0, value));
  return (
    <ProgressPrimitive.Root
      value={clamped}
      className={mergeClasses("relative h-2 w-full overflow-hidden rounded-full bg-surface-raised", className)}
    >
      <ProgressPrimitive.Indicator
        className="h-full bg-accent transition-transform"
        style={{ transform: `translateX(-${100 - clamped}%)` }}
      />
    </ProgressPrimitive.Root>
  );
}
