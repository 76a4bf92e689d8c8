import type { HTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export type BadgeVariant = "default" | "secondary" | "accent" | "outline" | "success" | "warning" | "danger";

const VARIANTS: Record<BadgeVariant, string> = {
  default: "bg-foreground text-background",
  secondary: "bg-surface-raised text-foreground",
  accent: "bg-accent/20 text-accent",
  outline: "border border-border text-foreground",
  success: "bg-success/20 text-success",
  warning: "bg-warning/20 text-warning",
  danger: "bg-danger/20 text-danger",
};

export function Badge({ variant = "default", className, ...props }: HTMLAttributes<HTMLSpanElement> & { variant?: BadgeVariant }) {
  return (
    <span
      className={mergeClasses("inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium", VARIANTS[variant], className)}
      {...props}
    />
  );
}
