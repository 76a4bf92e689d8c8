import { Toasts } from "../stores/toastStore";

/** The text of any error value a backend call can answer. */
export function errorMessage(error: unknown, fallback = "unknown error"): string {
  if (typeof error === "string") return error || fallback;
  if (error && typeof error === "object" && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string" && message) return message;
  }
  return fallback;
}

/**
 * Throws "{context}: {message}" (the message alone without a context) when `error` is set.
 * For data operations whose callers show the failure themselves.
 */
export function throwIfError(error: unknown, context?: string): void {
  if (!error) return;
  const message = errorMessage(error);
  throw new Error(context ? `${context}: ${message}` : message);
}

/**
 * Shows an error toast with the message when `error` is set and answers false; answers
 * true when there is no error.
 */
export function toastIfError(error: unknown, title = "Something went wrong"): boolean {
  if (!error) return true;
  Toasts.error(title, errorMessage(error));
  return false;
}
