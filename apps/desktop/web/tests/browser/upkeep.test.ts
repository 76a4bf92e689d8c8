import { beforeEach, describe, expect, it } from "vitest";
import { ADA, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

const SHELL = {
  label: "main",
  answers: {
    "plugin:updater|check": { value: { version: "0.4.0", currentVersion: "0.3.36", date: "", body: "" } },
    "plugin:app|version": { value: "0.3.36" },
    "plugin:os|platform": { value: "linux" },
    "plugin:os|version": { value: "12" },
    current_session_meeting_id: { value: null },
  },
};

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    tables: {
      ...seed.tables,
      notifications: [
        {
          id: "n1",
          user_id: ADA.id,
          type: "meeting_summary",
          title: "Summary ready: Weekly sync",
          description: "3 decisions, 5 action items",
          created_at: new Date(Date.now() - 5 * 60_000).toISOString(),
          read_at: null,
          dismissed_at: null,
          urgent: false,
          action_label: "Open summary",
          action_href: "/meetings",
        },
      ],
      feedback_messages: [],
    },
    ownerColumns: { ...seed.ownerColumns, notifications: "user_id", feedback_messages: "user_id" },
  });
});

describe("upkeep in the signed-in frame", () => {
  it("shows the update banner, the notifications, the settings tabs and the feedback panel", async () => {
    const { page } = await openPage("/sign-in", SHELL);
    await signIn(page);
    await waitForPath(page, "/");
    await page.getByText("is available.").waitFor();
    expect(await page.getByRole("status").filter({ hasText: "is available." }).textContent()).toBe(
      "Velmor v0.4.0 is available.Update now",
    );
    await page.screenshot({ path: "/tmp/upkeep-banner.png" });

    await page.goto(page.url().replace(/\/$/, "/notifications"));
    await page.getByText("Summary ready: Weekly sync").waitFor();
    expect(await page.getByRole("link", { name: "Open summary" }).getAttribute("href")).toBe("/meetings");
    await page.screenshot({ path: "/tmp/upkeep-notifications.png" });
    // The dismiss button is reached from the keyboard, shows when it has the focus, and works.
    await page.getByRole("button", { name: "Mark read" }).focus();
    await page.keyboard.press("Tab");
    const dismiss = page.getByTestId("notification").getByRole("button", { name: "dismiss", exact: true });
    expect(await dismiss.evaluate((button) => button === document.activeElement && getComputedStyle(button).opacity)).toBe("1");
    await page.keyboard.press("Enter");
    await page.getByText("Summary ready: Weekly sync").waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Send beta feedback" }).click();
    await page.getByText("Found a bug or have an idea?", { exact: false }).waitFor();
    await page.screenshot({ path: "/tmp/upkeep-feedback.png" });
    await page.getByRole("button", { name: "Close feedback" }).click();

    await page.goto(page.url().replace(/\/notifications$/, "/settings"));
    await page.getByText("Software updates").waitFor();
    await page.getByText("v0.3.36").waitFor();
    await page.screenshot({ path: "/tmp/upkeep-settings.png", fullPage: true });
    await page.getByRole("tab", { name: "Privacy & security" }).click();
    await page.getByText("Send crash reports").waitFor();
    await page.screenshot({ path: "/tmp/upkeep-privacy.png", fullPage: true });
  });
});
