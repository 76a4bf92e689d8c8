// Two-step operations on the backend's own multi-factor service (authenticator apps).
// Each answers a value: the data, or the backend's message (a fixed text when it has none).
import type { Factor } from "@supabase/supabase-js";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";

export type MfaResult<T = undefined> = { ok: true; data: T } | { ok: false; error: string };

export function mfaOk<T>(data: T): MfaResult<T> {
  return { ok: true, data };
}

export function mfaFailed<T>(error: unknown, fallback: string): MfaResult<T> {
  return { ok: false, error: errorMessage(error, fallback) };
}

/** Runs `operation`; a backend error or a throw becomes a failure with `fallback` as its last resort. */
async function attempt<T>(
  fallback: string,
  operation: () => Promise<{ data: T | null; error: unknown }>,
): Promise<MfaResult<NonNullable<T>>> {
  try {
    const { data, error } = await operation();
    return error || data === null || data === undefined ? mfaFailed(error, fallback) : mfaOk(data);
  } catch (error) {
    return mfaFailed(error, fallback);
  }
}

export interface MfaFactorList {
  /** Verified authenticator-app factors. */
  totp: Factor[];
  /** Verified phone factors of the backend's own service. */
  phone: Factor[];
  /** Every verified factor. */
  all: Factor[];
}

export async function listMfaFactors(): Promise<MfaResult<MfaFactorList>> {
  const listed = await attempt("Couldn't load your 2FA methods.", () => BackendClient.auth.mfa.listFactors());
  if (!listed.ok) return listed;
  const { totp, phone, all } = listed.data;
  return mfaOk({ totp, phone, all: all.filter((factor) => factor.status === "verified") });
}

export interface TotpEnrolment {
  factorId: string;
  qrCode: string;
  secret: string;
  uri: string;
}

export async function enrollTotpFactor(friendlyName: string): Promise<MfaResult<TotpEnrolment>> {
  const enrolled = await attempt("Couldn't start authenticator setup.", () =>
    BackendClient.auth.mfa.enroll({ factorType: "totp", friendlyName }),
  );
  if (!enrolled.ok) return enrolled;
  const { id, totp } = enrolled.data as { id: string; totp: { qr_code: string; secret: string; uri: string } };
  return mfaOk({ factorId: id, qrCode: totp.qr_code, secret: totp.secret, uri: totp.uri });
}

export async function challengeFactor(factorId: string): Promise<MfaResult<{ challengeId: string }>> {
  const challenged = await attempt("Couldn't send a verification code.", () => BackendClient.auth.mfa.challenge({ factorId }));
  return challenged.ok ? mfaOk({ challengeId: challenged.data.id }) : challenged;
}

export async function verifyFactor(factorId: string, challengeId: string, code: string): Promise<MfaResult> {
  const verified = await attempt("That code didn't match. Try again.", () =>
    BackendClient.auth.mfa.verify({ factorId, challengeId, code }),
  );
  return verified.ok ? mfaOk(undefined) : verified;
}

export async function challengeAndVerifyFactor(factorId: string, code: string): Promise<MfaResult> {
  const challenge = await challengeFactor(factorId);
  if (!challenge.ok) return challenge;
  return verifyFactor(factorId, challenge.data.challengeId, code);
}

export async function unenrollFactor(factorId: string): Promise<MfaResult> {
  const removed = await attempt("Couldn't remove that method.", () => BackendClient.auth.mfa.unenroll({ factorId }));
  return removed.ok ? mfaOk(undefined) : removed;
}

/** Removes every unfinished enrolment of `factorType`, so that it cannot block a new one. */
export async function removeUnverifiedFactors(factorType: "totp" | "phone"): Promise<void> {
  const listed = await attempt("", () => BackendClient.auth.mfa.listFactors());
  if (!listed.ok) return;
  for (const factor of listed.data.all) {
    if (factor.factor_type === factorType && factor.status !== "verified") await unenrollFactor(factor.id);
  }
}
