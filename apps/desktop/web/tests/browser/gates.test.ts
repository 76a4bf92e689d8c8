// The two gates in front of the app in a real browser: a new account onboards (accepting
// the documents), sets up an authenticator with codes computed as an authenticator app
// does, and meets the challenge again on its next sign-in; a password alone never reaches
// the dashboard. A user whose terms changed accepts them again, and a lost consent record
// stops them instead of letting them in.
import * as OTPAuth from "otpauth";
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { ADA, accountSeed, onboardToTheSampleStep, useBrowser, signUp } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

const GRACE = { name: "Grace Hopper", email: "grace@example.com", password: "cobol and compilers" };

async function shot(page: Page, name: string) {
  if (process.env.VELMOR_SCREENSHOTS) await page.screenshot({ path: `${process.env.VELMOR_SCREENSHOTS}/${name}.png`, fullPage: true });
}

function codeFor(secret: string): string {
  return new OTPAuth.TOTP({ secret: OTPAuth.Secret.fromBase32(secret), digits: 6, period: 30, algorithm: "SHA1" }).generate();
}

async function enterCode(page: Page, code: string, button: string) {
  await page.getByLabel("Verification code").fill(code);
  await page.getByRole("button", { name: button, exact: true }).click();
}

describe("two-step verification", () => {
  beforeEach(async () => {
    const seed = accountSeed({ anyTable: true });
    await standIn.reset({
      ...seed,
      ownerColumns: { profiles: "id", legal_acceptances: "user_id", consent_attestations: "user_id", mfa_verified_sessions: "user_id" },
      defaults: { legal_acceptances: { accepted_at: "$now" } },
      auth: {
        ...seed.auth,
        autoconfirm: true,
        skipSecondStep: false,
        newUserRows: [{ table: "profiles", row: { id: "$user.id", email: "$user.email", full_name: "$user.user_metadata.full_name" } }],
      },
    });
  });

  it("takes a new account through onboarding and authenticator setup, then asks for a code at every sign-in", async () => {
    const { page } = await openPage("/sign-up");
    await signUp(page, GRACE.name, GRACE.email, GRACE.password);
    await waitForPath(page, "/onboarding");

    await onboardToTheSampleStep(page);
    await page.getByRole("button", { name: "Finish setup" }).click();
    await page.getByRole("button", { name: "Enter Velmor" }).click();

    // Onboarding recorded the documents; the second step is still owed.
    await waitForPath(page, "/mfa/setup");
    const secret = (await page.getByTestId("totp-secret").textContent())!.trim();
    await page.getByRole("img", { name: "Authenticator QR code" }).waitFor();
    expect(await page.getByRole("img", { name: "Authenticator QR code" }).getAttribute("src")).toMatch(/^data:image\/svg\+xml/);
    await shot(page, "mfa-setup");
    await enterCode(page, "000000", "Verify & turn on");
    await page.getByRole("alert").filter({ hasText: "Verification failed" }).waitFor();
    expect(await page.getByLabel("Verification code").inputValue()).toBe("");
    await enterCode(page, codeFor(secret), "Verify & turn on");
    await waitForPath(page, "/");
    await page.getByText("Your account is now protected.").waitFor();
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe(GRACE.name);
    const grace = (await standIn.rows("profiles")).find((row) => row.email === GRACE.email)!;
    expect((await standIn.rows("legal_acceptances")).filter((row) => row.user_id === grace.id)).toHaveLength(5);

    await page.getByRole("button", { name: "Sign out" }).click();
    await waitForPath(page, "/sign-in");
    await signIn(page, GRACE.email, GRACE.password);
    await waitForPath(page, "/mfa/challenge");
    await page.getByText("Enter the 6-digit code from your authenticator app.").waitFor();
    await shot(page, "mfa-challenge");

    // A password alone does not reach the dashboard, by address or by writing the
    // session into the verified ones.
    await page.goto(page.url().replace(/\/mfa\/challenge$/, "/"));
    await waitForPath(page, "/mfa/challenge");
    await page.goto(page.url().replace(/\/mfa\/challenge$/, "/mfa/setup"));
    await waitForPath(page, "/mfa/challenge");
    const forged = await page.evaluate(
      async ({ url, userId }) => {
        const session = JSON.parse(localStorage.getItem("velmor-backend-session")!);
        const claims = JSON.parse(atob(session.access_token.split(".")[1].replace(/-/g, "+").replace(/_/g, "/")));
        const response = await fetch(`${url}/rest/v1/mfa_verified_sessions`, {
          method: "POST",
          headers: { Authorization: `Bearer ${session.access_token}`, apikey: session.access_token, "Content-Type": "application/json" },
          body: JSON.stringify({ user_id: userId, session_id: claims.session_id }),
        });
        return response.status;
      },
      { url: standIn.url, userId: grace.id as string },
    );
    expect(forged).toBe(403);
    expect(await standIn.rows("mfa_verified_sessions")).toEqual([]);
    await page.reload();
    await waitForPath(page, "/mfa/challenge");

    await enterCode(page, "000000", "Verify");
    await page.getByRole("alert").filter({ hasText: "That code didn't work" }).waitFor();
    await enterCode(page, codeFor(secret), "Verify");
    await waitForPath(page, "/");
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe(GRACE.name);
  });

  it("offers set-up on the challenge page of an account without any method", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/mfa/setup");
    await page.goto(page.url().replace(/\/mfa\/setup$/, "/mfa/challenge"));
    await page.getByText("No verification method is set up on this account.").waitFor();
    await page.getByRole("button", { name: "Set up two-step verification" }).click();
    await waitForPath(page, "/mfa/setup");
  });
});

describe("legal acceptance", () => {
  beforeEach(async () => {
    const seed = accountSeed();
    const tables = seed.tables!;
    await standIn.reset({
      ...seed,
      ownerColumns: { ...seed.ownerColumns, legal_acceptances: "user_id", consent_attestations: "user_id" },
      defaults: { legal_acceptances: { accepted_at: "$now" } },
      tables: {
        ...tables,
        // Accepted once at the current version, then a newer row of an older text.
        legal_acceptances: [
          ...tables.legal_acceptances,
          { user_id: ADA.id, document_type: "terms_of_service", document_version: "v0.9", context: "onboarding", accepted_at: "2026-02-01T09:00:00Z" },
        ],
        consent_attestations: [],
      },
    });
  });

  it("asks again for changed terms, stays when the acceptances are lost, and goes on without a consent record", async () => {
    const { page } = await openPage("/sign-in?redirect=%2Ftasks");
    await signIn(page);
    // The page asked for goes along, and agreeing continues to it.
    await waitForPath(page, "/legal-acceptance?next=%2Ftasks");
    await page.getByRole("heading", { name: "Please review and accept to continue" }).waitFor();
    const agree = page.getByRole("button", { name: "Agree and continue" });
    const boxes = await page.getByRole("checkbox").all();
    expect(boxes).toHaveLength(5);
    for (const box of boxes.slice(0, 4)) await box.click();
    expect(await agree.isDisabled()).toBe(true);
    await boxes[4].click();
    await page.getByRole("button", { name: "Read Terms of Service" }).click();
    await shot(page, "legal-acceptance");

    // Acceptances the backend does not keep stop the user, who may try again.
    await standIn.failTable("legal_acceptances", { status: 503, code: "PGRST000", message: "database unavailable", methods: ["POST"] });
    await agree.click();
    const toast = page.getByRole("alert").filter({ hasText: "Couldn't record your agreement" });
    await toast.waitFor();
    await expect(toast.textContent()).resolves.toContain("database unavailable");
    expect(await agree.isEnabled()).toBe(true);
    await waitForPath(page, "/legal-acceptance?next=%2Ftasks");

    // A lost consent attestation is logged, and the user goes on: the acceptances are written once.
    await standIn.failTable("legal_acceptances", null);
    await standIn.failTable("consent_attestations", { status: 503, code: "PGRST000", message: "database unavailable", methods: ["POST"] });
    await agree.click();
    await waitForPath(page, "/tasks");
    const renewed = (await standIn.rows("legal_acceptances")).filter((row) => row.context === "reaccept");
    expect(renewed).toHaveLength(5);
    expect(await standIn.rows("consent_attestations")).toEqual([]);
    await standIn.failTable("consent_attestations", null);
  });
});
