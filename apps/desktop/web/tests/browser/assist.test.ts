// The Ask drawer in a real browser against the backend stand-in: a streamed answer with its
// sources, and proposed actions reviewed with everything they send, run and undone.
import { beforeEach, describe, expect, it } from "vitest";
import { accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

beforeEach(async () => {
  await standIn.reset(accountSeed());
});

const event = (value: object) => JSON.stringify(value);
const delta = (text: string) => event({ type: "content_block_delta", delta: { type: "text_delta", text } });

const SLACK = { kind: "send_message", channel: "#deals", text: "Acme signed — 40 seats from January" };
const MEETING = {
  kind: "schedule_meeting",
  title: "Acme onboarding",
  startsAt: "2027-01-05T10:00:00Z",
  endsAt: "2027-01-05T10:30:00Z",
  attendees: ["ana@acme.com", "bo@acme.com"],
  sendInvites: true,
};

describe("Ask Velmor", () => {
  it("streams an answer with its sources, then reviews, runs and undoes its actions", async () => {
    const sources = [{ id: "6f1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10", title: "Acme kickoff", date: "2026-12-01" }];
    await standIn.scriptFunction("velmor-agent", {
      headers: { "x-velmor-sources": encodeURIComponent(JSON.stringify(sources)) },
      sse: [
        delta("Acme signed for 40 seats. "),
        delta("I can tell the team — ünd schedule onboarding."),
        event({ type: "velmor_actions", summary: "Two things", intents: [SLACK, { kind: "wipe_crm" }, MEETING], connected: ["slack"] }),
      ],
      chunkDelayMs: 150,
    });
    await standIn.scriptFunction("dispatch-actions", {
      json: {
        results: [
          { intent_kind: "send_message", connector_id: "slack", status: "applied", external_url: "https://slack.example/archives/1", ledger_id: "w-1" },
          { intent_kind: "schedule_meeting", connector_id: "gcal", status: "failed", error: "Calendar not connected" },
        ],
        undo_window_ms: 300000,
      },
    });
    await standIn.scriptFunction("undo-integration-write", { json: { undone: true } });

    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.getByRole("button", { name: "Ask Velmor" }).waitFor();
    if (process.env.VELMOR_SCREENSHOTS) await page.screenshot({ path: `${process.env.VELMOR_SCREENSHOTS}/header.png` });
    await page.getByRole("button", { name: "Ask Velmor" }).click();
    const drawer = page.getByRole("dialog", { name: "Ask Velmor" });
    await drawer.getByText("Try asking — or tell Velmor to do something").waitFor();

    await drawer.getByPlaceholder("Ask anything, or tell Velmor to do something…").fill("What happened with Acme?");
    await drawer.getByRole("button", { name: "Send" }).click();
    const answer = drawer.getByTestId("ask-answer");
    // the first piece shows while the rest still streams
    await answer.getByText("Acme signed for 40 seats.", { exact: false }).waitFor();
    await answer.getByText("Acme signed for 40 seats. I can tell the team — ünd schedule onboarding.").waitFor();
    await answer.getByRole("button", { name: "Acme kickoff" }).waitFor();

    // the review shows what each action will send, before anything runs
    const review = answer.getByTestId("action-review");
    await review.getByText("Acme signed — 40 seats from January").waitFor();
    await review.getByText("ana@acme.com, bo@acme.com").waitFor();
    expect(await review.getByText("Send invites").locator("xpath=following-sibling::dd[1]").textContent()).toBe("yes");
    expect(await review.getByTestId("intent-card").count()).toBe(2);
    expect((await standIn.calls()).functions.map((call) => call.name)).toEqual(["velmor-agent"]);

    if (process.env.VELMOR_SCREENSHOTS) await page.screenshot({ path: `${process.env.VELMOR_SCREENSHOTS}/ask-review.png` });
    await review.getByRole("button", { name: "Run 2 actions" }).click();
    const rows = review.getByTestId("action-result");
    await rows.first().getByRole("link", { name: "View" }).waitFor();
    await rows.nth(1).getByText("Calendar not connected").waitFor();
    await page.getByText("Done — 1 action ran").waitFor();

    if (process.env.VELMOR_SCREENSHOTS) await page.screenshot({ path: `${process.env.VELMOR_SCREENSHOTS}/ask-drawer.png` });
    await rows.first().getByRole("button", { name: "Undo" }).click();
    await rows.first().getByText("undone").waitFor();
    await page.getByText("Undone", { exact: true }).waitFor();

    const calls = (await standIn.calls()).functions;
    expect(calls.map((call) => call.name)).toEqual(["velmor-agent", "dispatch-actions", "undo-integration-write"]);
    expect(calls[0].body).toEqual({ question: "What happened with Acme?", messages: [] });
    expect(calls[1].body).toEqual({ intents: [SLACK, MEETING], confirm_external: true });
    expect(calls[2].body).toEqual({ write_id: "w-1" });

    // a source opens its meeting
    await answer.getByRole("button", { name: "Acme kickoff" }).click();
    await waitForPath(page, `/meeting/${sources[0].id}`);
  });
});
