// Who passes the two-step gate when, against the backend stand-in through the real client:
// authenticator factors raise the session's level, text-message checks are remembered per
// session by the backend, and nothing a client can write stands in for either.
import { renderHook } from "@testing-library/react";
import * as OTPAuth from "otpauth";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, ScriptedCall } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0a2", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let mfa: typeof import("./mfaFactors") &
  typeof import("./smsFactor") &
  typeof import("./mfaStatus") &
  typeof import("./qrImageSrc");
let client: typeof import("../../backend/client").BackendClient;

// Fresh module graphs load slowly when the whole suite runs at once.
beforeAll(async () => {
  standIn = await useStandIn();
  mfa = {
    ...(await import("./mfaFactors")),
    ...(await import("./smsFactor")),
    ...(await import("./mfaStatus")),
    ...(await import("./qrImageSrc")),
  };
  ({ BackendClient: client } = await import("../../backend/client"));
}, 60_000);

async function signIn() {
  const { error } = await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  expect(error).toBeNull();
}

async function signInAgain() {
  await client.auth.signOut();
  await signIn();
}

function seed(phone?: string) {
  standIn.reset({
    anyTable: true,
    ownerColumns: { mfa_phone_factors: "user_id", mfa_verified_sessions: "user_id" },
    tables: { mfa_phone_factors: phone ? [{ user_id: ADA.id, phone }] : [] },
    users: [{ id: ADA.id, email: ADA.email, password: ADA.password }],
  });
}

function codeFor(secret: string): string {
  return new OTPAuth.TOTP({ secret: OTPAuth.Secret.fromBase32(secret), digits: 6, period: 30, algorithm: "SHA1" }).generate();
}

function markSessionVerified(sessionId: string) {
  standIn.db.insert("mfa_verified_sessions", { kind: "service" }, [{ user_id: ADA.id, session_id: sessionId }]);
}

beforeEach(async () => {
  await client.auth.signOut();
});

describe("two-step gate", () => {
  it("sends an account without a method to set one up, and lets it in once an authenticator is verified", async () => {
    seed();
    await signIn();
    expect(await mfa.checkMfaGate()).toBe("setup");

    const enrolled = await mfa.enrollTotpFactor("Authenticator app");
    if (!enrolled.ok) throw new Error(enrolled.error);
    expect(mfa.qrImageSrc(enrolled.data.qrCode)).toMatch(/^data:image\/svg\+xml;utf-8,<svg/);
    const wrong = await mfa.challengeAndVerifyFactor(enrolled.data.factorId, "000000");
    expect(wrong).toEqual({ ok: false, error: "Invalid TOTP code entered" });
    expect(await mfa.checkMfaGate()).toBe("setup");

    expect(await mfa.challengeAndVerifyFactor(enrolled.data.factorId, codeFor(enrolled.data.secret))).toEqual({ ok: true, data: undefined });
    expect(await mfa.checkMfaGate()).toBe("passed");

    // A new sign-in is a new session: a password alone meets the challenge.
    await signInAgain();
    expect(await mfa.getMfaStatus()).toEqual({ nativeVerified: false, nativeHasFactor: true, smsVerified: false, hasPhoneFactor: false });
    expect(await mfa.checkMfaGate()).toBe("challenge");
    const factors = await mfa.listMfaFactors();
    expect(factors.ok && factors.data.totp.map((factor) => factor.id)).toEqual([enrolled.data.factorId]);
    // Nor can that session set up another authenticator in place of the one it owes.
    const second = await mfa.enrollTotpFactor("Another app");
    expect(second).toEqual({ ok: false, error: "AAL2 required to enroll a new factor" });
  });

  it("passes a phone-factor session only when the backend remembered its text-message check", async () => {
    seed("+15551234567");
    await signIn();
    expect(await mfa.getPhoneFactor()).toBe("+15551234567");
    expect(await mfa.checkMfaGate()).toBe("challenge");

    // The client cannot mark its own session verified.
    const sessionId = await mfa.currentSessionId();
    expect(sessionId).toEqual(expect.any(String));
    const forged = await client.from("mfa_verified_sessions").insert({ user_id: ADA.id, session_id: sessionId });
    expect(forged.error?.code).toBe("42501");
    markSessionVerified("another-session");
    expect(await mfa.checkMfaGate()).toBe("challenge");

    markSessionVerified(sessionId!);
    expect(await mfa.getMfaStatus()).toEqual({ nativeVerified: false, nativeHasFactor: false, smsVerified: true, hasPhoneFactor: true });
    expect(await mfa.checkMfaGate()).toBe("passed");

    await signInAgain();
    expect(await mfa.checkMfaGate()).toBe("challenge");
  });

  it("asks for the challenge when the status cannot be read, never passing silently", async () => {
    seed();
    await signIn();
    const level = vi
      .spyOn(client.auth.mfa, "getAuthenticatorAssuranceLevel")
      .mockRejectedValueOnce(new Error("storage unavailable"));
    expect(await mfa.checkMfaGate()).toBe("challenge");
    level.mockRestore();

    // Storage that throws on every read: whatever the client then makes of the session,
    // the gate does not open.
    const read = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("storage blocked");
    });
    try {
      expect(await mfa.checkMfaGate()).not.toBe("passed");
      expect(await mfa.currentSessionId()).toBeNull();
    } finally {
      read.mockRestore();
    }
  });

  it("sends a phone-only account to its challenge, not to set-up, when its phone factor cannot be read", async () => {
    seed("+15551234567");
    await signIn();
    standIn.db.failTable("mfa_phone_factors", { code: "57014", message: "canceling statement due to statement timeout" });
    try {
      await expect(mfa.getPhoneFactor()).rejects.toThrow("statement timeout");
      expect(await mfa.checkMfaGate()).toBe("challenge");
      // A session that passed its text-message check needs no phone to get in.
      markSessionVerified((await mfa.currentSessionId())!);
      expect(await mfa.checkMfaGate()).toBe("passed");
    } finally {
      standIn.db.failTable("mfa_phone_factors", null);
    }
  });

  it("drops a check overtaken by a newer one", async () => {
    const { useCheckOf } = await import("../../lib/useCheckOf");
    let finishFirst!: (value: string) => void;
    const first = new Promise<string>((resolve) => (finishFirst = resolve));
    const { result, rerender } = renderHook(({ key, check }) => useCheckOf(key, check), {
      initialProps: { key: "ada:0", check: () => first },
    });
    expect(result.current).toBe("loading");
    rerender({ key: "ada:1", check: () => Promise.resolve("challenge") });
    await vi.waitFor(() => expect(result.current).toBe("challenge"));
    finishFirst("passed");
    await first;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(result.current).toBe("challenge");
  });
});

describe("text-message calls", () => {
  it("send the stored or the given number, and say why a code was refused", async () => {
    seed("+15551234567");
    await signIn();
    const calls: ScriptedCall[] = [];
    standIn.scriptFunction("send-sms-otp", (call) => {
      calls.push(call);
      return { json: { success: true } };
    });
    expect(await mfa.sendSmsCode()).toEqual({ ok: true, data: undefined });
    expect(await mfa.sendSmsCode("+442079460958")).toEqual({ ok: true, data: undefined });
    expect(calls.map((call) => call.body)).toEqual([{}, { phone: "+442079460958" }]);
    expect(calls[0].userId).toBe(ADA.id);

    standIn.scriptFunction("verify-sms-otp", [
      { status: 400, json: { error: "Code expired" } },
      { json: { success: false } },
      { status: 500, text: "" },
    ]);
    expect(await mfa.verifySmsCode("123456")).toEqual({ ok: false, error: "Code expired" });
    expect(await mfa.verifySmsCode("123456")).toEqual({ ok: false, error: "That code didn't match. Try again." });
    const bare = await mfa.verifySmsCode("123456");
    expect(bare.ok).toBe(false);

    expect(await mfa.removePhoneFactor()).toEqual({ ok: true, data: undefined });
    expect(await mfa.getPhoneFactor()).toBeNull();
    await client.auth.signOut();
    expect(await mfa.removePhoneFactor()).toEqual({ ok: false, error: "Not signed in." });
  });
});
