import { beforeEach, describe, expect, it } from "vitest";
import { ADA, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

beforeEach(async () => {
  await standIn.reset(accountSeed({ anyTable: true }));
});

const MAIN_TOUR = [
  ["Welcome to Velmor", null],
  ["Record any meeting", "topbar-record"],
  ["Your home base", "nav-dashboard"],
  ["See what Velmor noticed", "nav-insights"],
  ["Everything Velmor knows", "nav-knowledge"],
  ["Action items, tracked", "nav-tasks"],
  ["Your recordings", "nav-meetings"],
  ["People & accounts in one place", "nav-relationships"],
  ["Documents that fill themselves", "nav-documents"],
  ["Browse by date", "nav-calendar"],
  ["Shared with you", "nav-shared"],
  ["Ask across everything", "topbar-ask"],
  ["Search & jump", "topbar-search"],
  ["Stay in the loop", "topbar-notifications"],
  ["Bring your business together", "lens-toggle"],
  ["Connect your tools", "nav-settings"],
  ["You’re all set", null],
] as const;

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

describe("first run", () => {
  // Seventeen steps, each waited for: a slow machine needs more than one test's usual time.
  it("greets a user with the beta welcome, then the main tour runs to its end and does not come back", { timeout: 120_000 }, async () => {
    const { page } = await openPage("/sign-in", undefined, { greetings: true });
    await signIn(page);
    await waitForPath(page, "/");

    const welcome = page.getByRole("dialog", { name: "Welcome to the Velmor beta" });
    await welcome.getByText("Updates arrive automatically").waitFor();
    await page.screenshot({ path: "/tmp/tours-beta-welcome.png" });
    await welcome.getByRole("button", { name: "Start exploring" }).click();

    const tour = page.getByRole("dialog", { name: "Velmor guided tour" });
    const card = page.getByTestId("tour-card");
    for (const [index, [title, target]] of MAIN_TOUR.entries()) {
      await card.getByRole("heading", { name: title }).waitFor();
      await card.getByText(`${index + 1} / ${MAIN_TOUR.length}`).waitFor();
      if (target) {
        // The spotlight settles around the target, and the card sits beside it, inside the window.
        const { anchor, placed } = await page.waitForFunction(
          (name) => {
            const box = (element: Element | null): Box | null => {
              if (!element) return null;
              const r = element.getBoundingClientRect();
              return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
            };
            const spot = box(document.querySelector(".velmor-tour-spotlight"));
            const anchor = box(document.querySelector(`[data-tour="${name}"]`));
            const placed = box(document.querySelector(".velmor-tour-card"));
            // The spotlight glides between targets: wait until every edge sits 8 px outside the target's.
            const settled =
              spot &&
              anchor &&
              Math.abs(spot.left - (anchor.left - 8)) < 1 &&
              Math.abs(spot.top - (anchor.top - 8)) < 1 &&
              Math.abs(spot.right - (anchor.right + 8)) < 1 &&
              Math.abs(spot.bottom - (anchor.bottom + 8)) < 1;
            return settled ? { anchor, placed: placed! } : null;
          },
          target,
          { polling: 100 },
        ).then((handle) => handle.jsonValue() as Promise<{ anchor: Box; placed: Box }>);
        const overlaps =
          placed.left < anchor.right && placed.right > anchor.left && placed.top < anchor.bottom && placed.bottom > anchor.top;
        expect(overlaps, `${title}: the card covers its target`).toBe(false);
        expect(placed.left).toBeGreaterThanOrEqual(16);
        expect(placed.top).toBeGreaterThanOrEqual(16);
        if (target === "nav-relationships") await page.screenshot({ path: "/tmp/tours-spotlight.png" });
      } else {
        await page.locator(".velmor-tour-scrim").waitFor();
      }
      // The focus is on Next (Done at the end), so Enter moves on as well as a click.
      const next = card.getByRole("button", { name: index === MAIN_TOUR.length - 1 ? "Done" : "Next" });
      await page.waitForFunction(() => document.activeElement?.hasAttribute("data-tour-next"));
      if (index % 2 === 0) await next.click();
      else await page.keyboard.press("Enter");
    }
    await tour.waitFor({ state: "detached" });

    const marks = await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((key) => key.includes(".seen."))
        .sort(),
    );
    expect(marks).toEqual([`velmor.beta_welcome.seen.${ADA.id}`, `velmor.tour.main.seen.${ADA.id}`]);

    // Neither greeting starts again; the sidebar's button replays the tour, and Escape ends it.
    await page.reload();
    await page.getByTestId("sidebar-user-name").waitFor();
    await page.waitForTimeout(1000);
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.getByRole("button", { name: "Take the tour" }).click();
    await card.getByRole("heading", { name: "Welcome to Velmor" }).waitFor();
    await page.keyboard.press("ArrowRight");
    await card.getByRole("heading", { name: "Record any meeting" }).waitFor();
    await page.keyboard.press("Escape");
    await tour.waitFor({ state: "detached" });
  });

  it("starts the tour from the settings page's Product tour card", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.getByRole("link", { name: "Settings" }).click();
    await page.getByText("A quick guided walk through everything Velmor can do.").waitFor();
    await page.getByRole("main").getByRole("button", { name: "Take the tour" }).click();
    await page.getByTestId("tour-card").getByRole("heading", { name: "Welcome to Velmor" }).waitFor();
  });
});
