// The co-pilot pop-out as a window of the desktop app: while the meeting records it owns
// the co-host and says so, and its close button lets go at once.
import { beforeEach, describe, expect, it } from "vitest";
import { ADA, PASSWORD, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();
const MEETING = "6f1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10";

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    tables: { ...seed.tables, meetings: [{ id: MEETING, user_id: ADA.id, title: "Acme sync", status: "recording" }] },
  });
});

describe("co-pilot pop-out", () => {
  it("claims the co-host while recording and releases it on close", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page, ADA.email, PASSWORD);
    await waitForPath(page, "/");
    const popout = await page.context().newPage();
    await popout.addInitScript(() => {
      const events: unknown[] = [];
      (window as unknown as { ownership: unknown[] }).ownership = events;
      window.__VELMOR_INTERNALS__ = {
        label: "copilot-popout",
        async invoke(command) {
          if (command === "current_session_meeting_id") return "6f1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10";
          return null;
        },
        listen: () => () => {},
        async emit(event, payload) {
          if (event === "cohost_ownership") events.push(payload);
        },
      };
    });
    await popout.goto(page.url().replace(/\/$/, "") + `/copilot-popout?meeting_id=${MEETING}`);
    await popout.getByText("Velmor is following along — insights appear as you talk").waitFor();
    await popout.waitForFunction(() => (window as unknown as { ownership: unknown[] }).ownership.length > 0);
    if (process.env.VELMOR_SCREENSHOTS) await popout.screenshot({ path: `${process.env.VELMOR_SCREENSHOTS}/popout.png` });
    await popout.getByRole("button", { name: "Close co-pilot" }).click();
    await popout.waitForFunction(() =>
      (window as unknown as { ownership: { state: string }[] }).ownership.some((event) => event.state === "released"),
    );
    expect(await popout.evaluate(() => (window as unknown as { ownership: unknown[] }).ownership[0])).toEqual({
      state: "owned",
      meetingId: MEETING,
    });
  });
});
