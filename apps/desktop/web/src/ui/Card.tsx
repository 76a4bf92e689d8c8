import type { HTMLAttributes } from "react";
import { mergeClasses } from "../lib/mergeClasses";

type DivProps = HTMLAttributes<HTMLDivElement>;

// No drop shadow: the windows paint in software, where a blurred shadow costs tens of
// milliseconds a layer each time its box is repainted (the sign-in form's card alone held
// its first paint back by some 60 ms), and on the dark surfaces it hardly shows.
export function Card({ className, ...props }: DivProps) {
  return <div className={mergeClasses("rounded-xl border border-border bg-surface", className)} {...props} />;
}

export function CardHeader({ className, ...props }: DivProps) {
  return <div className={mergeClasses("flex flex-col gap-1.5 p-5", className)} {...props} />;
}

export function CardTitle({ className, ...props }: HTMLAttributes<HTMLHeadingElement>) {
  return <h3 className={mergeClasses("text-base font-semibold leading-tight", className)} {...props} />;
}

export function CardDescription({ className, ...props }: HTMLAttributes<HTMLParagraphElement>) {
  return <p className={mergeClasses("text-sm text-muted", className)} {...props} />;
}

export function CardContent({ className, ...props }: DivProps) {
  return <div className={mergeClasses("p-5 pt-0", className)} {...props} />;
}

export function CardFooter({ className, ...props }: DivProps) {
  return <div className={mergeClasses("flex items-center gap-2 p-5 pt-0", className)} {...props} />;
}
