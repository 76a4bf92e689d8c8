// The ways a sign-in ends without an error of its own, and the text of a failed
// backend function call.
import { parseFunctionError } from "../../backend/functions";

export class OAuthCancelledError extends Error {
  constructor(message = "Sign-in was cancelled.") {
    super(message);
    this.name = "OAuthCancelledError";
  }
}

/** The user who started the sign-in is no longer the one signed in: nothing was connected. */
export class OAuthUserChangedError extends OAuthCancelledError {
  constructor() {
    super("Sign-in cancelled: it was started by an account that has since signed out.");
    this.name = "OAuthUserChangedError";
  }
}

export class OAuthTimeoutError extends Error {
  constructor(message = "Sign-in timed out. Try again.") {
    super(message);
    this.name = "OAuthTimeoutError";
  }
}

/**
 * What a failed function call says: the `error.message` of a JSON reply, else the reply's
 * text, else the client's own message, else `fallback`.
 */
export async function functionErrorText(error: unknown, fallback = "Unknown error"): Promise<string> {
  return (await parseFunctionError(error, fallback)).message;
}
