import { Loader2 } from "lucide-react";
import { mergeClasses } from "../lib/mergeClasses";

export function Spinner({ className }: { className?: string }) {
  return <Loader2 className={mergeClasses("h-4 w-4 animate-spin", className)} aria-hidden />;
}
