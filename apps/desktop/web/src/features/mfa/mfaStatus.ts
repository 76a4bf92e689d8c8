// Where the signed-in session stands with two-step verification, and what the gate makes
// of it.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { getPhoneFactor } from "./smsFactor";

/** The `session_id` claim of an access token, or null when it cannot be read. */
export function sessionIdOfToken(token: string): string | null {
  try {
    const middle = token.split(".")[1];
    if (!middle) return null;
    const base64 = middle.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(middle.length / 4) * 4, "=");
    const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder().decode(bytes)) as { session_id?: unknown } | null;
    return typeof claims?.session_id === "string" && claims.session_id ? claims.session_id : null;
  } catch {
    return null;
  }
}

/** The id of the current sign-in session; null without a session or when it cannot be read. */
export async function currentSessionId(): Promise<string | null> {
  try {
    const { data } = await BackendClient.auth.getSession();
    const token = data.session?.access_token;
    return token ? sessionIdOfToken(token) : null;
  } catch {
    return null;
  }
}

/** Whether this session passed a text-message check (the backend keeps such sessions). */
export async function isSessionSmsVerified(): Promise<boolean> {
  try {
    const { data } = await BackendClient.auth.getSession();
    const userId = data.session?.user.id;
    const sessionId = data.session ? sessionIdOfToken(data.session.access_token) : null;
    if (!userId || !sessionId) return false;
    const { data: rows, error } = await BackendClient.from("mfa_verified_sessions")
      .select("session_id")
      .eq("user_id", userId)
      .eq("session_id", sessionId)
      .limit(1);
    if (error) {
      console.warn("mfa: couldn't read the verified sessions:", error.message);
      return false;
    }
    return (rows ?? []).length > 0;
  } catch (error) {
    console.warn("mfa: couldn't read the verified sessions:", errorMessage(error));
    return false;
  }
}

export interface MfaStatus {
  /** This session passed an authenticator check ("aal2"). */
  nativeVerified: boolean;
  /** The account has a verified authenticator factor. */
  nativeHasFactor: boolean;
  /** This session passed a text-message check. */
  smsVerified: boolean;
  hasPhoneFactor: boolean;
}

/**
 * Throws when the assurance level cannot be read, and when the phone factor cannot be read
 * for a session that has not passed a check.
 */
export async function getMfaStatus(): Promise<MfaStatus> {
  const { data, error } = await BackendClient.auth.mfa.getAuthenticatorAssuranceLevel();
  if (error) throw error;
  const [smsVerified, phone] = await Promise.all([
    isSessionSmsVerified(),
    getPhoneFactor().then(
      (found) => ({ found, failure: null }),
      (failure: unknown) => ({ found: null, failure }),
    ),
  ]);
  const nativeVerified = data.currentLevel === "aal2";
  // A session that passed a check needs no phone; any other must not take a failed read
  // for "no phone", which would offer set-up instead of the challenge.
  if (phone.failure && !nativeVerified && !smsVerified) throw phone.failure;
  return {
    nativeVerified,
    nativeHasFactor: data.nextLevel === "aal2",
    smsVerified,
    hasPhoneFactor: phone.found !== null,
  };
}

export type MfaGateState = "passed" | "challenge" | "setup";

/** Verified this session: in; a method to check against: challenge; none: set one up. */
export function mfaGateState(status: MfaStatus): MfaGateState {
  if (status.nativeVerified || status.smsVerified) return "passed";
  if (status.nativeHasFactor || status.hasPhoneFactor) return "challenge";
  return "setup";
}

/** The gate's answer for the signed-in session; a status that cannot be read asks for the challenge. */
export async function checkMfaGate(): Promise<MfaGateState> {
  try {
    return mfaGateState(await getMfaStatus());
  } catch (error) {
    console.warn("mfa: couldn't read the two-step status:", errorMessage(error));
    return "challenge";
  }
}
