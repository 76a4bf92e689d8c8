import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** One class string; later utility classes override conflicting earlier ones. */
export function mergeClasses(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
