import * as CheckboxPrimitive from "@radix-ui/react-checkbox";
import { Check, Minus } from "lucide-react";
import { forwardRef, type ComponentPropsWithoutRef } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export const Checkbox = forwardRef<HTMLButtonElement, ComponentPropsWithoutRef<typeof CheckboxPrimitive.Root>>(
  function Checkbox({ className, checked, ...props }, ref) {
    return (
      <CheckboxPrimitive.Root
        ref={ref}
        checked={checked}
        className={mergeClasses(
          "inline-flex h-4 w-4 shrink-0 items-center justify-center rounded border border-border bg-background",
          "data-[state=checked]:border-accent data-[state=checked]:bg-accent data-[state=indeterminate]:bg-accent",
          "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/60 disabled:opacity-50",
          className,
        )}
        {...props}
      >
        <CheckboxPrimitive.Indicator className="text-white">
          {checked === "indeterminate" ? <Minus className="h-3 w-3" aria-hidden /> : <Check className="h-3 w-3" aria-hidden />}
        </CheckboxPrimitive.Indicator>
      </CheckboxPrimitive.Root>
    );
  },
);
