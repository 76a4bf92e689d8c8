// Per-file set-up of the browser tests: one Chromium for the file, a fresh browser context
// (empty storage) per page, and the shared backend stand-in reset to a seed per test.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect, inject } from "vitest";
import { installFakeShell, launchChromium, watchPageFaults, type FakeShellOptions } from "../../test-support/browser";
import { StandInClient } from "../../../../local-backend/src/client";
import type { Row, Seed } from "../../../../local-backend/src/types";
import { legalDocuments } from "../../src/features/legal/legalDocuments";

export const PASSWORD = "correct horse battery";
export const ADA = { id: "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d0001", email: "ada@example.com", fullName: "Ada Lovelace" };

/** Acceptances of the current legal documents by `userId` ("$user.id": a new account's). */
export function acceptedDocuments(userId: string): Row[] {
  return legalDocuments.map((document) => ({
    user_id: userId,
    document_type: document.type,
    document_version: document.version,
    context: "onboarding",
    accepted_at: "2026-01-05T09:00:00Z",
  }));
}

/**
 * A backend with a profiles table, one confirmed user, and sign-up that mails a link. Its
 * accounts, seeded or new, have accepted the legal documents and sign in with the second
 * step taken, so tests not about those gates go straight to the app.
 */
export function accountSeed(extra: Seed = {}): Seed {
  return {
    tables: {
      profiles: [
        { id: ADA.id, email: ADA.email, full_name: ADA.fullName, onboarding_completed_at: "2026-01-05T09:00:00Z" },
      ],
      legal_acceptances: acceptedDocuments(ADA.id),
    },
    ownerColumns: { profiles: "id" },
    users: [{ id: ADA.id, email: ADA.email, password: PASSWORD, user_metadata: { full_name: ADA.fullName } }],
    auth: {
      minPasswordLength: 12,
      skipSecondStep: true,
      newUserRows: [
        ...acceptedDocuments("$user.id").map((row) => ({ table: "legal_acceptances", row })),
        {
          table: "profiles",
          row: {
            id: "$user.id",
            email: "$user.email",
            full_name: "$user.user_metadata.full_name",
            onboarding_completed_at: "2026-01-05T09:00:00Z",
          },
        },
      ],
    },
    ...extra,
  };
}

/** Fills the sign-up form of the open page and sends it. */
export async function signUp(page: Page, fullName: string, email: string, password: string): Promise<void> {
  await page.getByLabel("Full name").fill(fullName);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByLabel("Confirm password").fill(password);
  await page.getByRole("button", { name: "Create account" }).click();
}

/**
 * The shortest way through onboarding from its welcome, accepting the documents on the
 * way, up to the sample recording step.
 */
export async function onboardToTheSampleStep(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Let's go" }).click();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Step 2 of 7").waitFor();
  for (const box of await page.getByRole("checkbox").all()) await box.click();
  await page.getByRole("button", { name: "Agree and continue" }).click();
  await page.getByRole("radio", { name: /Standard/ }).click();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Skip for now" }).click();
  await page.getByRole("button", { name: "Skip for now" }).click();
  await page.getByRole("button", { name: "Continue" }).click();
}

/** Reads every greeting's seen-mark as present, for whichever user signs in. */
function greetingsSeen() {
  const read = Storage.prototype.getItem;
  Storage.prototype.getItem = function (key: string) {
    const value = read.call(this, key);
    return value === null && /^velmor\.(beta_welcome|tour\.[a-z]+)\.seen\./.test(key) ? "2026-01-01T00:00:00.000Z" : value;
  };
}

export interface OpenedPage {
  page: Page;
  faults: string[];
}

export function useBrowser() {
  const standIn = new StandInClient(inject("standInUrl"), inject("standInToken"));
  const interfaceUrl = inject("interfaceUrl");
  let browser: Browser;
  const contexts: BrowserContext[] = [];
  const opened: OpenedPage[] = [];

  beforeAll(async () => {
    browser = await launchChromium();
  });

  afterEach(async () => {
    // Nothing a test did may have raised a page error or broken the security policy.
    for (const { faults } of opened.splice(0)) expect(faults).toEqual([]);
    for (const context of contexts.splice(0)) await context.close();
  });

  afterAll(async () => {
    await browser?.close();
  });

  /**
   * A page in a fresh context; with `shell` it runs as a window of the desktop app. The
   * first-run greetings (beta welcome, automatic tours) are taken as seen unless `greetings`.
   */
  async function openPage(path: string, shell?: FakeShellOptions, { greetings = false } = {}): Promise<OpenedPage> {
    const context = await browser.newContext();
    contexts.push(context);
    const page = await context.newPage();
    page.setDefaultTimeout(15_000);
    const faults = watchPageFaults(page);
    if (!greetings) await page.addInitScript(greetingsSeen);
    if (shell) await installFakeShell(page, shell);
    await page.goto(`${interfaceUrl}${path}`);
    const entry = { page, faults };
    opened.push(entry);
    return entry;
  }

  /** The path and query the page shows once it settles on `expected`. */
  async function waitForPath(page: Page, expected: string): Promise<void> {
    await page.waitForFunction((want) => location.pathname + location.search === want, expected, { timeout: 15_000 });
  }

  async function signIn(page: Page, email = ADA.email, password = PASSWORD): Promise<void> {
    await page.getByLabel("Email").fill(email);
    await page.getByLabel("Password", { exact: true }).fill(password);
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
  }

  return { standIn, interfaceUrl, openPage, waitForPath, signIn };
}
