import { Slot } from "@radix-ui/react-slot";
import { forwardRef, type ButtonHTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export type ButtonVariant = "default" | "secondary" | "outline" | "ghost" | "destructive" | "accent";
export type ButtonSize = "default" | "sm" | "lg" | "icon" | "iconSm";

const VARIANTS: Record<ButtonVariant, string> = {
  default: "bg-foreground text-background hover:bg-foreground/90",
  secondary: "bg-surface-raised text-foreground hover:bg-surface-raised/80",
  outline: "border border-border bg-transparent text-foreground hover:bg-surface-raised",
  ghost: "bg-transparent text-foreground hover:bg-surface-raised",
  destructive: "bg-danger text-white hover:bg-danger/90",
  accent: "bg-accent text-white hover:bg-accent/90",
};

const SIZES: Record<ButtonSize, string> = {
  default: "h-9 px-4 text-sm",
  sm: "h-8 px-3 text-xs",
  lg: "h-11 px-6 text-base",
  icon: "h-9 w-9",
  iconSm: "h-7 w-7",
};

export function buttonClasses(variant: ButtonVariant = "default", size: ButtonSize = "default", className?: string) {
  return mergeClasses(
    "inline-flex items-center justify-center gap-2 rounded-md font-medium whitespace-nowrap transition-colors",
    "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/60",
    "disabled:pointer-events-none disabled:opacity-50",
    VARIANTS[variant],
    SIZES[size],
    className,
  );
}

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Renders the child element (a link, say) with the button's classes. */
  asChild?: boolean;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant, size, asChild = false, className, type, ...props },
  ref,
) {
  const Component = asChild ? Slot : "button";
  return (
    <Component
      ref={ref}
      type={asChild ? undefined : (type ?? "button")}
      className={buttonClasses(variant, size, className)}
      {...props}
    />
  );
});
