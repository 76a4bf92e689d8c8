// Text-message verification: the phone factor and the codes are kept by the application's
// own backend functions and tables, not by the backend's multi-factor service.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { mfaFailed, mfaOk, type MfaResult } from "./mfaFactors";

/**
 * The message of a failed SMS function call: the `error` field of its JSON answer when it
 * has one, else the call's own message, else `fallback`.
 */
export async function functionErrorMessage(error: unknown, fallback: string): Promise<string> {
  const response = (error as { context?: unknown } | null)?.context;
  if (response instanceof Response) {
    try {
      const body = (await response.clone().json()) as { error?: unknown } | null;
      if (body && body.error !== undefined && body.error !== null) {
        return typeof body.error === "string" ? body.error : JSON.stringify(body.error);
      }
    } catch {
      // no JSON answer: the call's message says what there is to say
    }
  }
  return errorMessage(error, fallback);
}

async function callSmsFunction(
  name: "send-sms-otp" | "verify-sms-otp",
  body: Record<string, string>,
  callFallback: string,
  refusedFallback: string,
): Promise<MfaResult> {
  try {
    const { data, error } = await BackendClient.functions.invoke<{ success?: unknown }>(name, { body });
    if (error) return { ok: false, error: await functionErrorMessage(error, callFallback) };
    return data?.success === true ? mfaOk(undefined) : { ok: false, error: refusedFallback };
  } catch (error) {
    return mfaFailed(error, callFallback);
  }
}

/** Texts a code to `phone`, or without one to the number the backend keeps for the user. */
export function sendSmsCode(phone?: string): Promise<MfaResult> {
  const fallback = "Couldn't send the code.";
  return callSmsFunction("send-sms-otp", phone ? { phone } : {}, fallback, fallback);
}

/** Checks a texted code; with `phone` it also confirms that number as the user's factor. */
export function verifySmsCode(code: string, phone?: string): Promise<MfaResult> {
  return callSmsFunction(
    "verify-sms-otp",
    phone ? { code, phone } : { code },
    "That code didn't match.",
    "That code didn't match. Try again.",
  );
}

async function signedInUserId(): Promise<string | null> {
  const { data } = await BackendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

/**
 * The user's phone factor, or null (also without a user). A read that fails throws: taken
 * for "no phone", it would send a phone-only account to set up a new method instead of to
 * its challenge, and that new method would let the password alone in.
 */
export async function getPhoneFactor(): Promise<string | null> {
  const userId = await signedInUserId();
  if (!userId) return null;
  const { data, error } = await BackendClient.from("mfa_phone_factors").select("phone").eq("user_id", userId).maybeSingle();
  if (error) throw new Error(`Couldn't read the phone factor: ${error.message}`);
  const phone = (data as { phone?: unknown } | null)?.phone;
  return typeof phone === "string" && phone ? phone : null;
}

export async function removePhoneFactor(): Promise<MfaResult> {
  try {
    const userId = await signedInUserId();
    if (!userId) return { ok: false, error: "Not signed in." };
    const { error } = await BackendClient.from("mfa_phone_factors").delete().eq("user_id", userId);
    return error ? mfaFailed(error, "Couldn't remove that method.") : mfaOk(undefined);
  } catch (error) {
    return mfaFailed(error, "Couldn't remove that method.");
  }
}
