import { forwardRef, type InputHTMLAttributes, type LabelHTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function Input(
  { className, ...props },
  ref,
) {
  return (
    <input
      ref={ref}
      className={mergeClasses(
        "h-9 w-full rounded-md border border-border bg-background px-3 text-sm text-foreground",
        "placeholder:text-muted/70 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/60",
        "disabled:opacity-50",
        className,
      )}
      {...props}
    />
  );
});

export function Label({ className, ...props }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label className={mergeClasses("text-sm font-medium", className)} {...props} />;
}
