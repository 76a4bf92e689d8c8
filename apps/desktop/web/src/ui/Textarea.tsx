import { forwardRef, type TextareaHTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(function Textarea(
  { className, ...props },
  ref,
) {
  return (
    <textarea
      ref={ref}
      className={mergeClasses(
        "min-h-20 w-full rounded-md border border-border bg-background px-3 py-2 text-sm text-foreground",
        "placeholder:text-muted/70 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/60",
        "disabled:opacity-50",
        className,
      )}
      {...props}
    />
  );
});
