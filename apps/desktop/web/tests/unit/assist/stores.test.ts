// The Ask conversation and the agent review against the backend stand-in through the real
// backend client: streamed answers, proposed actions, confirmation, undo and their failures.
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { holdAnswers } from "../heldAnswers";
import { useStandIn } from "../standin";

const ME = { id: "11111111-1111-4111-8111-111111111111", email: "me@example.com", password: "my long password" };

let standIn: BackendStandIn;
let assist: typeof import("../../../src/features/assist");
let toasts: typeof import("../../../src/stores/toastStore");
let client: typeof import("../../../src/backend/client");
const drafts: unknown[] = [];

// Starting the stand-in and loading the client can take long on a loaded machine.
beforeAll(async () => {
  standIn = await useStandIn({ users: [ME] });
  assist = await import("../../../src/features/assist");
  toasts = await import("../../../src/stores/toastStore");
  client = await import("../../../src/backend/client");
  assist.connectAssist({ openEmailDraft: (draft) => drafts.push(draft) });
  await client.BackendClient.auth.signInWithPassword({ email: ME.email, password: ME.password });
}, 60_000);

beforeEach(() => {
  drafts.length = 0;
  toasts.useToastStore.getState().clear();
  assist.useAgentCommandStore.getState().reset();
  assist.useAskDrawerStore.getState().clear();
});

const delta = (text: string) => JSON.stringify({ type: "content_block_delta", delta: { type: "text_delta", text } });
const actions = (intents: object[]) => JSON.stringify({ type: "velmor_actions", summary: "Plan", intents, connected: ["slack"] });
const slack = { kind: "send_message", channel: "#sales", text: "Recap: Acme signed" };
const task = { kind: "create_task", title: "Send the contract" };
const draft = { kind: "draft_email", to: ["ana@acme.com"], subject: "Next steps", body: "Hi Ana" };

const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => `${toast.variant}: ${toast.title}${toast.description ? ` / ${toast.description}` : ""}`);

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !check(); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(check()).toBe(true);
}

function askAndWait(question: string) {
  const drawer = assist.useAskDrawerStore;
  drawer.getState().send(question);
  return until(() => !drawer.getState().busy);
}

describe("Ask drawer", () => {
  it("streams an answer with its meeting sources and puts its actions under review", async () => {
    const sources = [{ id: "m1", title: "Acme kickoff", date: "2026-12-01" }];
    standIn.functions.set("velmor-agent", {
      sse: [delta("You promised "), delta("a recap."), actions([slack, { kind: "send_message" }, task])],
      headers: { "x-velmor-sources": encodeURIComponent(JSON.stringify(sources)) },
      chunkDelayMs: 5,
    });
    await askAndWait("  What did I promise Acme?  ");
    expect(standIn.functions.calls.at(-1)!.body).toEqual({ question: "What did I promise Acme?", messages: [] });
    expect(assist.useAskDrawerStore.getState().messages).toEqual([
      { role: "user", text: "What did I promise Acme?" },
      {
        role: "assistant",
        text: "You promised a recap.",
        streaming: false,
        sources,
        actionsCommand: "What did I promise Acme?",
        actionsReview: assist.useAgentCommandStore.getState().reviewId,
      },
    ]);
    const agent = assist.useAgentCommandStore.getState();
    expect(agent).toMatchObject({ open: false, phase: "review", command: "What did I promise Acme?", summary: "Plan" });
    expect(agent.intents).toEqual([slack, task]);

    // the next question carries the finished conversation, and abandons the pending review
    standIn.functions.set("velmor-agent", { status: 500, json: { error: { message: "Model overloaded" } } });
    await askAndWait("And Globex?");
    expect(standIn.functions.calls.at(-1)!.body).toEqual({
      question: "And Globex?",
      messages: [
        { role: "user", content: "What did I promise Acme?" },
        { role: "assistant", content: "You promised a recap." },
      ],
    });
    expect(assist.useAgentCommandStore.getState().phase).toBe("proposing");
    expect(assist.useAskDrawerStore.getState().messages.at(-1)).toEqual({
      role: "assistant",
      text: "",
      streaming: false,
      error: "Model overloaded",
    });
  });

  it("opens the composer when every proposed action is a draft", async () => {
    standIn.functions.set("velmor-agent", { sse: [delta("Drafted."), actions([draft])] });
    await askAndWait("Write to Ana");
    expect(drafts).toEqual([
      { to: ["ana@acme.com"], subject: "Next steps", body: "Hi Ana", source: "Velmor", meetingId: null },
    ]);
    expect(assist.useAskDrawerStore.getState().messages.at(-1)).not.toHaveProperty("actionsCommand");
    expect(assist.useAgentCommandStore.getState().phase).toBe("proposing");
  });

  it("ignores a question while one runs, and a cleared question ends without a word", async () => {
    standIn.functions.set("velmor-agent", { sse: [delta("one"), delta("two")], chunkDelayMs: 200 });
    const drawer = assist.useAskDrawerStore;
    drawer.getState().send("first");
    drawer.getState().send("second");
    expect(drawer.getState().messages).toHaveLength(2);
    await until(() => drawer.getState().messages.at(-1)?.text === "one");
    drawer.getState().clear();
    expect(drawer.getState()).toMatchObject({ messages: [], busy: false });
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(drawer.getState().messages).toEqual([]);
  });

  it("forgets the conversation and its actions when the user changes, cutting off a streaming answer", async () => {
    standIn.functions.set("velmor-agent", [
      { sse: [delta("Done: "), delta("Acme recap")] },
      { sse: [delta("Half of it"), delta(" and the rest"), actions([slack])], chunkDelayMs: 200 },
    ]);
    const drawer = assist.useAskDrawerStore;
    await askAndWait("Recap Acme");
    drawer.getState().sendAndOpen("Post it to Slack");
    await until(() => drawer.getState().messages.at(-1)?.text === "Half of it");

    assist.assistLifecycle.clear();
    expect(drawer.getState()).toMatchObject({ open: false, messages: [], busy: false });
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(drawer.getState()).toMatchObject({ open: false, messages: [], busy: false });
    expect(assist.useAgentCommandStore.getState()).toMatchObject({ phase: "proposing", command: "", intents: [] });

    // The next user's first question carries no history.
    standIn.functions.set("velmor-agent", { sse: [delta("Hello")] });
    await askAndWait("What's on today?");
    expect(standIn.functions.calls.at(-1)!.body).toEqual({ question: "What's on today?", messages: [] });
  });
});

describe("agent review", () => {
  const results = [
    { intent_kind: "send_message", connector_id: "slack", status: "applied", external_url: "https://slack.example/p1", ledger_id: "w1" },
    { intent_kind: "create_task", status: "applied", ledger_id: "w2" },
    { intent_kind: "log_activity", status: "odd", error: "not connected" },
  ];

  it("runs the confirmed intents, opens the draft, and undoes a write once", async () => {
    const agent = assist.useAgentCommandStore;
    expect(agent.getState().hydrate("recap", { summary: "Plan", intents: [slack, draft, task] }, "m1")).toBe("review");
    standIn.functions.set("dispatch-actions", { json: { results, undo_window_ms: 300000 } });
    await agent.getState().confirm();
    expect(standIn.functions.calls.at(-1)!.body).toEqual({ intents: [slack, task], confirm_external: true, meeting_id: "m1" });
    expect(drafts).toHaveLength(1);
    expect(agent.getState()).toMatchObject({ phase: "results", undoWindowMs: 300000 });
    expect(agent.getState().results).toEqual([
      { intent_kind: "send_message", connector_id: "slack", status: "applied", external_url: "https://slack.example/p1", ledger_id: "w1", error: null },
      { intent_kind: "create_task", connector_id: null, status: "applied", external_url: null, ledger_id: "w2", error: null },
      { intent_kind: "log_activity", connector_id: null, status: "skipped", external_url: null, ledger_id: null, error: "not connected" },
    ]);
    expect(toastTitles()).toEqual(["success: Done — 2 actions ran"]);

    standIn.functions.set("undo-integration-write", [{ json: { undone: true }, delayMs: 50 }, { json: { undone: "yes" } }, { status: 410, json: { error: { message: "Window closed" } } }]);
    const first = agent.getState().undo("w1");
    await agent.getState().undo("w2"); // refused while another undo runs
    expect(agent.getState().undoing).toBe("w1");
    await first;
    expect(agent.getState()).toMatchObject({ undone: ["w1"], undoing: null });
    await agent.getState().undo("w2");
    await agent.getState().undo("w2");
    expect(agent.getState().undone).toEqual(["w1"]);
    expect(standIn.functions.calls.filter((call) => call.name === "undo-integration-write").map((call) => call.body)).toEqual([
      { write_id: "w1" },
      { write_id: "w2" },
      { write_id: "w2" },
    ]);
    expect(toastTitles().slice(1)).toEqual([
      "success: Undone",
      "error: Couldn't undo / It may be past its undo window.",
      "error: Couldn't undo / Window closed",
    ]);
  });

  it("keeps a running dispatch, its results and its undo with its own answer when the next answer proposes actions", async () => {
    const drawer = assist.useAskDrawerStore;
    const agent = assist.useAgentCommandStore;
    standIn.functions.set("velmor-agent", [{ sse: [delta("Posting."), actions([slack])] }, { sse: [delta("Noted."), actions([task])] }]);
    await askAndWait("Post the recap to Slack");
    const first = drawer.getState().messages[1].actionsReview!;
    standIn.functions.set("dispatch-actions", { json: { results: [results[0]], undo_window_ms: 300000 } });
    const answers = holdAnswers();
    try {
      answers.hold((url) => url.includes("/functions/v1/dispatch-actions"));
      const running = agent.getState().confirm();
      await until(() => answers.count() === 1);
      answers.hold(null);
      // The palette asks on while the post is still being sent.
      await askAndWait("Remind me to send the contract");
      const second = drawer.getState().messages[3].actionsReview!;
      expect(second).not.toBe(first);
      expect(agent.getState()).toMatchObject({ reviewId: second, phase: "review", intents: [task] });
      expect(agent.getState().earlier[first]).toEqual({ phase: "dispatching", results: [] });
      answers.release();
      await running;
    } finally {
      answers.restore();
    }
    expect(agent.getState().earlier[first]).toEqual({ phase: "results", results: [expect.objectContaining({ status: "applied", ledger_id: "w1" })] });
    expect(agent.getState()).toMatchObject({ phase: "review", intents: [task] });
    expect(toastTitles()).toEqual(["success: Done — 1 action ran"]);
    standIn.functions.set("undo-integration-write", { json: { undone: true } });
    await agent.getState().undo("w1");
    expect(agent.getState().undone).toEqual(["w1"]);
  });

  it.each([
    ["one applied result", [results[0]], ["success: Done — 1 action ran"]],
    ["none applied", [results[2]], []],
  ])("toasts %s", async (_name, reply, expected) => {
    assist.useAgentCommandStore.getState().hydrate("x", { summary: "", intents: [task] });
    standIn.functions.set("dispatch-actions", { json: { results: reply } });
    await assist.useAgentCommandStore.getState().confirm();
    expect(toastTitles()).toEqual(expected);
  });

  it("keeps the review after a failed dispatch, and runs nothing for drafts alone", async () => {
    const agent = assist.useAgentCommandStore;
    agent.getState().hydrate("x", { summary: "", intents: [task] });
    standIn.functions.set("dispatch-actions", { status: 502, json: { error: { message: "CRM down" } } });
    await agent.getState().confirm();
    expect(agent.getState().phase).toBe("review");
    expect(toastTitles()).toEqual(["error: Couldn't run those actions / CRM down"]);

    const calls = standIn.functions.calls.length;
    // a review holding only drafts (a typed command can give one) opens the composer instead
    agent.setState({ phase: "review", intents: [draft], command: "y" });
    await agent.getState().confirm();
    expect(standIn.functions.calls.length).toBe(calls);
    expect(drafts).toHaveLength(1);
    expect(agent.getState()).toMatchObject({ phase: "proposing", command: "" });
  });

  it("proposes from typed text, and closes with a toast when that fails", async () => {
    const agent = assist.useAgentCommandStore;
    standIn.functions.set("command-to-intents", [
      { json: { intents: [task, "junk", { kind: 3 }], summary: "One task", clarification: null, connected: [] } },
      { json: { intents: [], summary: "", clarification: "Which Ana?" } },
      { status: 500, text: "boom" },
    ]);
    await agent.getState().propose("  remind me  ", "m9");
    expect(standIn.functions.calls.at(-1)!.body).toEqual({ text: "remind me", meeting_id: "m9" });
    expect(agent.getState()).toMatchObject({ open: true, phase: "review", summary: "One task", intents: [task] });
    await agent.getState().propose("email Ana");
    expect(agent.getState()).toMatchObject({ open: true, phase: "review", clarification: "Which Ana?", intents: [] });
    await agent.getState().propose("fail");
    expect(agent.getState().open).toBe(false);
    expect(toastTitles()).toEqual(["error: Couldn't read that command / boom"]);
  });
});
