import { beforeEach, describe, expect, it } from "vitest";
import { ADA, PASSWORD, accountSeed, useBrowser, signUp } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

beforeEach(async () => {
  await standIn.reset(accountSeed());
});

describe("signing in and out", () => {
  it("signs in with e-mail and password and lands in the app", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe(ADA.fullName);
    await page.getByText("Signed in", { exact: true }).waitFor();
    await page.getByText("Welcome back").waitFor();
  });

  it("shows a wrong password as such and stays on the sign-in page", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page, ADA.email, "not the password at all");
    await page.getByText("The email or password you entered is incorrect.").waitFor();
    await waitForPath(page, "/sign-in");
    // Editing a field clears the message.
    await page.getByLabel("Email").fill("ada@example.org");
    await page.getByText("The email or password you entered is incorrect.").waitFor({ state: "detached" });
  });

  it("follows a safe redirect target after sign-in and ignores an outside one", async () => {
    const safe = await openPage("/sign-in?redirect=%2Fbrain");
    await signIn(safe.page);
    await waitForPath(safe.page, "/insights");

    const outside = await openPage("/sign-in?redirect=%2F%2Fevil.example%2Fx");
    await signIn(outside.page);
    await waitForPath(outside.page, "/");
  });

  it("signs out: back to /sign-in, and the session is gone after a reload", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.getByRole("button", { name: "Sign out" }).click();
    await waitForPath(page, "/sign-in");
    await page.getByText("Signed out", { exact: true }).waitFor();
    await page.goto(page.url().replace("/sign-in", "/"));
    await waitForPath(page, "/sign-in");
  });
});

describe("signed out", () => {
  it("opens the command palette with its shortcut on the sign-in page, and closes it the same way", async () => {
    const { page } = await openPage("/sign-in");
    await page.getByLabel("Email").waitFor();
    const palette = page.getByRole("dialog", { name: "Command palette" });
    await page.keyboard.press("Control+k");
    await palette.waitFor();
    await page.keyboard.press("Control+k");
    await palette.waitFor({ state: "detached" });
    await page.keyboard.press("Control+k");
    await palette.waitFor();
  });
});

describe("sign-up", () => {
  it("creates the account, asks to verify the address, and the mailed link signs the user in", async () => {
    const { page } = await openPage("/sign-up");
    await signUp(page, "Grace Hopper", "grace@example.com", "cobol and compilers");

    await waitForPath(page, "/verify-email?email=grace%40example.com");
    await page.getByText("grace@example.com", { exact: true }).waitFor();

    const [mail] = await standIn.mails();
    expect(mail).toMatchObject({ type: "signup", email: "grace@example.com" });
    expect(mail.redirectTo).toMatch(/\/sign-in$/);
    expect(mail.link).toBeTruthy();
    const profile = (await standIn.rows("profiles")).find((row) => row.email === "grace@example.com");
    expect(profile?.full_name).toBe("Grace Hopper");

    // The link from the mail opens in the same browser: the client finishes the sign-in.
    await page.goto(mail.link!);
    await waitForPath(page, "/");
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe("Grace Hopper");
  });

  it("refuses a short password locally, without asking the backend", async () => {
    const { page } = await openPage("/sign-up");
    await page.getByLabel("Full name").fill("Short Password");
    await page.getByLabel("Email").fill("short@example.com");
    await page.getByLabel("Password", { exact: true }).fill("elevenchars");
    await page.getByLabel("Confirm password").fill("elevenchars");
    // The form's own length check would stop the submit first; the page's check is what's tested.
    await page.locator("form").evaluate((form) => form.setAttribute("novalidate", ""));
    await page.getByRole("button", { name: "Create account" }).click();
    await page.getByText("Password must be at least 12 characters.").waitFor();
    expect(await standIn.mails()).toEqual([]);
  });

  it("offers to sign in instead when the address is taken", async () => {
    const { page } = await openPage("/sign-up");
    await signUp(page, "Ada Again", ADA.email, PASSWORD);
    await page.getByText("An account with this email already exists. Try signing in instead.").waitFor();
    await page.getByRole("link", { name: "Sign in instead →" }).waitFor();
  });
});

describe("password reset", () => {
  it("mails a link that lets the user set a new password, then sign in with it", async () => {
    const { page } = await openPage("/forgot-password");
    await page.getByLabel("Email").fill(ADA.email);
    await page.getByRole("button", { name: "Send reset link" }).click();
    await page.getByText("Check your email").waitFor();
    const [mail] = await standIn.mails();
    expect(mail).toMatchObject({ type: "recovery", email: ADA.email });
    expect(mail.redirectTo).toMatch(/\/reset-password$/);

    await page.goto(mail.link!);
    await page.getByText("Set a new password").waitFor();
    await page.getByLabel("New password", { exact: true }).fill("a much longer secret");
    await page.getByLabel("Confirm new password").fill("a different secret!!");
    await page.getByRole("button", { name: "Update password" }).click();
    await page.getByText("Passwords don't match.").waitFor();

    await page.getByLabel("Confirm new password").fill("a much longer secret");
    await page.getByRole("button", { name: "Update password" }).click();
    await waitForPath(page, "/sign-in");
    await page.getByText("Password updated", { exact: true }).waitFor();

    await signIn(page, ADA.email, "a much longer secret");
    await waitForPath(page, "/");
  });

  it("calls a reset page without a session an invalid link", async () => {
    const { page } = await openPage("/reset-password");
    await page.getByText("Link invalid").waitFor();
    await page.getByRole("link", { name: "Request a new link" }).waitFor();
  });
});

describe("verify-email", () => {
  it("shows an error toast when there is no address to resend to", async () => {
    const { page } = await openPage("/verify-email");
    await page.getByText("We emailed a verification link to your address.").waitFor();
    await page.getByRole("button", { name: "Resend email" }).click();
    const toast = page.getByRole("alert").filter({ hasText: "Missing email" });
    await toast.waitFor();
    await expect(toast.textContent()).resolves.toContain("Sign up again to get a verification link.");
  });
});

describe("route guards and redirects", () => {
  it("sends a signed-out user to /sign-in", async () => {
    for (const path of ["/", "/brain"]) {
      const { page } = await openPage(path);
      await waitForPath(page, "/sign-in");
    }
  });

  it("sends a signed-in user away from /sign-in and follows the old paths to their new homes", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");

    await page.goto(page.url() + "sign-in");
    await waitForPath(page, "/");

    const base = new URL(page.url()).origin;
    for (const [from, to] of [
      ["/brain", "/insights"],
      ["/people", "/relationships"],
      ["/accounts", "/relationships?tab=accounts"],
    ]) {
      await page.goto(base + from);
      await waitForPath(page, to);
    }
  });
});
