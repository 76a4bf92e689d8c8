// How a failed connect reads to the user: a declined sign-in is no error, a browser tab left
// open too long is a warning, anything else an error with its message.
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { OAuthCancelledError, OAuthTimeoutError } from "./errors";

const TIMED_OUT = "The browser tab took too long. Try again — the loopback closed after 5 minutes.";

export function toastConnectFailure(name: string, error: unknown, timedOut = TIMED_OUT): void {
  if (error instanceof OAuthCancelledError) {
    Toasts.info("Sign-in cancelled", "Try again when you're ready.");
  } else if (error instanceof OAuthTimeoutError) {
    Toasts.warning("Sign-in timed out", timedOut);
  } else {
    Toasts.error(`Couldn't connect ${name}`, errorMessage(error));
  }
}
