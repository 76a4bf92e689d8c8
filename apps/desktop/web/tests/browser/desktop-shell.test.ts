// The interface as a window of the desktop app (the shell's internals object faked):
// OAuth sign-in through the system browser and back as a deep link, deep-link routing and
// the work that only the main window does.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { emitToPage, shellCalls, type FakeAnswer } from "../../test-support/browser";
import { ADA, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

const OAUTH_EMAIL = "oauth.user@example.com";

function shellAnswers(launchUrls: string[] = []): Record<string, FakeAnswer> {
  return {
    "plugin:deep-link|get_current": { value: launchUrls },
    "plugin:shell|open": { value: null },
    "plugin:app|version": { value: "0.3.36" },
  };
}

/** Follows the authorisation URL the app handed to the system browser, as the browser would. */
async function visitInSystemBrowser(url: string): Promise<string> {
  const response = await fetch(url, { redirect: "manual" });
  expect(response.status).toBe(302);
  return response.headers.get("location")!;
}

async function openedUrls(page: Page): Promise<string[]> {
  return (await shellCalls(page))
    .filter((call) => call.command === "plugin:shell|open")
    .map((call) => (call.args as { path: string }).path);
}

beforeEach(async () => {
  await standIn.reset(accountSeed({ auth: { ...accountSeed().auth, oauthEmail: OAUTH_EMAIL } }));
});

describe("OAuth sign-in in the desktop app", () => {
  it("opens the system browser, and the returning deep link signs the user in once", async () => {
    const { page } = await openPage("/sign-in?redirect=%2Fbrain", { label: "main", answers: shellAnswers() });
    await page.getByText("v0.3.36").waitFor();
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.waitForFunction(async () => (window.__fakeShell?.calls ?? []).some((c) => c.command === "plugin:shell|open"));

    const [authorizeUrl] = await openedUrls(page);
    const authorize = new URL(authorizeUrl);
    expect(authorize.pathname).toBe("/auth/v1/authorize");
    expect(authorize.searchParams.get("provider")).toBe("google");
    expect(authorize.searchParams.get("redirect_to")).toBe("velmor://auth/callback");
    expect(await page.evaluate(() => localStorage.getItem("velmor.oauth_next"))).toBe("/brain");

    const callback = await visitInSystemBrowser(authorizeUrl);
    expect(callback).toMatch(/^velmor:\/\/auth\/callback\?code=/);
    // The main window listens for links once its first page has been painted; the test's
    // round trip through the "system browser" can be quicker than that.
    await page.waitForFunction(() => (window.__fakeShell?.listeners["deep-link://new-url"] ?? []).length > 0);
    await emitToPage(page, "deep-link://new-url", [callback]);
    await waitForPath(page, "/insights");
    expect(await page.evaluate(() => localStorage.getItem("velmor.oauth_next"))).toBeNull();

    // A late second delivery of the same link finds the code used and the target taken:
    // it goes to the link's own target ("/" here) without a second exchange or an error.
    await emitToPage(page, "deep-link://new-url", [callback]);
    await waitForPath(page, "/");
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe(OAUTH_EMAIL);
    expect(await page.getByText("Couldn't finish sign-in").count()).toBe(0);
  });

  it("asks Microsoft for the OpenID scopes", async () => {
    const { page } = await openPage("/sign-in", { label: "main", answers: shellAnswers() });
    await page.getByRole("button", { name: "Continue with Microsoft" }).click();
    await page.waitForFunction(async () => (window.__fakeShell?.calls ?? []).some((c) => c.command === "plugin:shell|open"));
    const [url] = await openedUrls(page);
    expect(new URL(url).searchParams.get("provider")).toBe("azure");
    expect(new URL(url).searchParams.get("scopes")).toBe("openid email profile");
  });

  it("shows an error toast when the provider sends the user back with an error", async () => {
    const failed = "velmor://auth/callback?error=access_denied&error_description=The%20user%20said%20no";
    const { page } = await openPage("/sign-in", { label: "main", answers: shellAnswers([failed]) });
    const toast = page.getByRole("alert").filter({ hasText: "Sign-in didn't complete" });
    await toast.waitFor();
    await expect(toast.textContent()).resolves.toContain("The user said no");
    await waitForPath(page, "/sign-in");
  });

  it("says so when the browser could not be opened", async () => {
    const answers = { ...shellAnswers(), "plugin:shell|open": { error: "no handler for https" } };
    const { page } = await openPage("/sign-in", { label: "main", answers });
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByText("no handler for https").waitFor();
  });
});

describe("deep links and native events", () => {
  it("routes launch links in the main window", async () => {
    const { page } = await openPage("/sign-in", {
      label: "main",
      answers: shellAnswers(["velmor://invite/tok-123"]),
    });
    await waitForPath(page, "/invite/tok-123");
  });

  it("leaves deep links, and navigation asked for by native events, to the main window", async () => {
    const { page: main } = await openPage("/sign-in", { label: "main", answers: shellAnswers() });
    await signIn(main);
    await waitForPath(main, "/");

    const { page: pill } = await openPage("/", { label: "pill", answers: shellAnswers(["velmor://poll/p1"]) });
    await signIn(pill);
    await waitForPath(pill, "/");
    await emitToPage(pill, "open_meeting", "m-42");
    await emitToPage(pill, "deep-link://new-url", ["velmor://share/s1"]);
    await pill.waitForTimeout(300);
    expect(new URL(pill.url()).pathname).toBe("/");
    expect((await shellCalls(pill)).map((call) => call.command)).not.toContain("plugin:deep-link|get_current");

    await emitToPage(main, "open_meeting", "m-42");
    await waitForPath(main, "/meeting/m-42");
    await emitToPage(main, "deep-link://new-url", ["velmor://share/s1"]);
    await waitForPath(main, "/shared/s1");
  });

  it("tells the user once that closing the window left the app running", async () => {
    const answers = {
      ...shellAnswers(),
      "plugin:notification|is_permission_granted": { value: true },
      "plugin:notification|notify": { value: null },
    };
    const { page } = await openPage("/sign-in", { label: "main", answers });
    await page.getByLabel("Email").waitFor();
    // The main window's own work loads beside the first page: the native side sends the
    // event to a window only once it listens.
    await page.waitForFunction(() => (window.__fakeShell?.listeners["first_hide_to_tray"] ?? []).length > 0);
    await emitToPage(page, "first_hide_to_tray", null);
    await page.waitForFunction(() => localStorage.getItem("velmor.first-hide-to-tray.shown") === "1");
    await emitToPage(page, "first_hide_to_tray", null);
    await page.waitForTimeout(200);
    const notices = (await shellCalls(page)).filter((call) => call.command === "plugin:notification|notify");
    expect(notices).toEqual([
      {
        command: "plugin:notification|notify",
        args: { options: { title: "Velmor is still running", body: "Find it in the system tray. Use the tray menu to quit fully." } },
      },
    ]);
  });

  it("brings a mailed reset link back into the app, which finishes the reset", async () => {
    const { page } = await openPage("/forgot-password", { label: "main", answers: shellAnswers() });
    await page.getByLabel("Email").fill(ADA.email);
    await page.getByRole("button", { name: "Send reset link" }).click();
    await page.getByText("Check your email").waitFor();
    const [mail] = await standIn.mails();
    expect(mail).toMatchObject({ type: "recovery", email: ADA.email, redirectTo: "velmor://auth/callback?next=%2Freset-password" });

    // The mail client hands the link to the desktop, which hands it to the running app.
    await emitToPage(page, "deep-link://new-url", [mail.link]);
    await waitForPath(page, "/reset-password");
    await page.getByText("Set a new password").waitFor();
  });
});
