// The meeting chats against the backend stand-in: the live chat's streamed answer with its
// web search and sources, and the ask drawer's scopes.
import { act, cleanup, render, renderHook } from "@testing-library/react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../standin";

const ME = { id: "11111111-1111-4111-8111-111111111111", email: "me@example.com", password: "my long password" };

let standIn: BackendStandIn;
let copilot: typeof import("../../../src/features/copilot");
let drawer: typeof import("../../../src/features/copilot/components/MeetingAskDrawer");
let toasts: typeof import("../../../src/stores/toastStore");
let client: typeof import("../../../src/backend/client");

// Starting the stand-in and loading the client can take long on a loaded machine.
beforeAll(async () => {
  standIn = await useStandIn({ users: [ME] });
  copilot = await import("../../../src/features/copilot");
  drawer = await import("../../../src/features/copilot/components/MeetingAskDrawer");
  toasts = await import("../../../src/stores/toastStore");
  client = await import("../../../src/backend/client");
}, 60_000);

const event = (value: object) => JSON.stringify(value);
const delta = (text: string) => event({ type: "content_block_delta", delta: { type: "text_delta", text } });

async function until(check: () => boolean) {
  for (let i = 0; i < 200 && !check(); i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
  expect(check()).toBe(true);
}

describe("live meeting chat", () => {
  it("says so without a session, then streams an answer with its web search and sources", async () => {
    const chat = renderHook(() => copilot.useMeetingChat("m1"));
    act(() => chat.result.current.ask("Hello?"));
    await until(() => chat.result.current.messages.at(-1)?.streaming === false);
    expect(chat.result.current.messages.at(-1)?.error).toBe("Not signed in");
    expect(toasts.useToastStore.getState().toasts.map((toast) => [toast.title, toast.description])).toEqual([
      ["Assistant interrupted", "Not signed in"],
    ]);

    await client.BackendClient.auth.signInWithPassword({ email: ME.email, password: ME.password });
    standIn.functions.set("meeting-assistant", {
      sse: [
        event({ type: "velmor_search_state", active: true }),
        event({ type: "velmor_sources", sources: [{ url: "https://www.acme.com/pricing", title: "Pricing" }] }),
        delta("Their list price is "),
        delta("$40."),
      ],
      chunkDelayMs: 30,
    });
    act(() => chat.result.current.setInput("  What does Acme charge?  "));
    act(() => chat.result.current.ask());
    expect(chat.result.current.input).toBe("");
    await until(() => chat.result.current.messages.at(-1)?.streaming === false);
    expect(standIn.functions.calls.at(-1)!.body).toEqual({
      meeting_id: "m1",
      // the failed answer stays out of the history; its question does not
      messages: [
        { role: "user", content: "Hello?" },
        { role: "user", content: "What does Acme charge?" },
      ],
    });
    expect(chat.result.current.messages.at(-1)).toEqual({
      role: "assistant",
      text: "Their list price is $40.",
      streaming: false,
      searching: false,
      sources: [{ url: "https://www.acme.com/pricing", title: "Pricing" }],
    });
    chat.unmount();
  });
});

describe("live meeting chat, step by step", () => {
  it("shows a web search until text arrives, and a new question replaces the answer", () => {
    const handlers: import("../../../src/features/assist").AssistantStreamHandlers[] = [];
    const aborted: number[] = [];
    const chat = renderHook(() =>
      copilot.useMeetingChat("m1", (_question, _messages, given) => {
        handlers.push(given);
        const index = handlers.length - 1;
        return { abort: () => aborted.push(index) };
      }),
    );
    const last = () => chat.result.current.messages.at(-1);
    act(() => chat.result.current.ask("Price?"));
    act(() => handlers[0].onSearchState!(true));
    expect(last()).toMatchObject({ streaming: true, searching: true });
    act(() => handlers[0].onDelta("It is "));
    expect(last()).toMatchObject({ text: "It is ", searching: false });
    act(() => chat.result.current.ask("And now?"));
    expect(aborted).toEqual([0]);
    expect(last()).toMatchObject({ role: "assistant", text: "", streaming: true });
    // The replaced answer is over: only the new one streams.
    expect(chat.result.current.messages.filter((message) => message.streaming)).toHaveLength(1);
    expect(chat.result.current.messages[1]).toMatchObject({ text: "It is ", streaming: false, searching: false });
    chat.unmount();
    expect(aborted).toEqual([0, 1]);
  });

  it("an aborted answer of the ask drawer's chat stops streaming, so the scope buttons come back", () => {
    const chat = renderHook(() => copilot.useAssistantChat(() => ({ abort: () => {} })));
    act(() => chat.result.current.ask("Decisions?"));
    expect(chat.result.current.messages.at(-1)).toMatchObject({ streaming: true });
    act(() => chat.result.current.abort()); // closing the drawer mid-answer
    expect(chat.result.current.busy).toBe(false);
    expect(chat.result.current.messages.some((message) => message.streaming)).toBe(false);
  });
});

describe("the messages of an ask box", () => {
  it("follow a streaming answer in their own box, never scrolling the page around it", () => {
    const intoView = vi.fn();
    const before = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = intoView;
    const boxScrolls: unknown[] = [];
    const answer = (text: string) => [
      { role: "user" as const, text: "What did we agree?" },
      { role: "assistant" as const, text, streaming: true },
    ];
    const shown = (text: string) => (
      <div data-testid="box" ref={(box) => void (box && (box.scrollTo = ((options: ScrollToOptions) => void boxScrolls.push(options)) as never))}>
        <copilot.AssistantMessageList messages={answer(text)} />
      </div>
    );
    const view = render(shown("We agreed"));
    view.rerender(shown("We agreed on the tiered plan."));
    expect(intoView).not.toHaveBeenCalled();
    expect(boxScrolls).toHaveLength(2);
    expect(boxScrolls[1]).toMatchObject({ behavior: "smooth" });
    cleanup();
    Element.prototype.scrollIntoView = before;
  });
});

describe("meeting ask drawer scopes", () => {
  it("asks the history for an account or everything, the meeting assistant for the meeting", async () => {
    standIn.functions.set("ask-history", { sse: [delta("Across accounts.")] });
    standIn.functions.set("meeting-assistant", { sse: [delta("In this meeting.")] });
    const scoped = renderHook(({ scope }) => copilot.useAssistantChat(drawer.meetingAskStream("m7", scope)), {
      initialProps: { scope: "account" as "account" | "meeting" },
    });
    act(() => scoped.result.current.ask("Who decides?"));
    await until(() => !scoped.result.current.busy);
    expect(standIn.functions.calls.at(-1)).toMatchObject({
      name: "ask-history",
      body: { question: "Who decides?", messages: [], scope: "account", meeting_id: "m7" },
    });
    scoped.rerender({ scope: "meeting" });
    act(() => scoped.result.current.ask("And here?"));
    await until(() => !scoped.result.current.busy);
    expect(standIn.functions.calls.at(-1)).toMatchObject({
      name: "meeting-assistant",
      body: {
        meeting_id: "m7",
        messages: [
          { role: "user", content: "Who decides?" },
          { role: "assistant", content: "Across accounts." },
          { role: "user", content: "And here?" },
        ],
      },
    });
    expect(scoped.result.current.messages.at(-1)?.text).toBe("In this meeting.");
  });
});

describe("fetchCohostUpdate", () => {
  it("reads the co-host's answer, and a refusal keeps its HTTP status", async () => {
    standIn.functions.set("meeting-cohost", [
      { json: { suggestions: ["Ask about budget", 3], new_action_items: ["Send deck"] } },
      { status: 429, json: { error: { message: "Slow down" } } },
    ]);
    const known = { action_items: ["Old"], decisions: [], flags: [] };
    await expect(copilot.fetchCohostUpdate("m1", known)).resolves.toEqual({
      suggestions: ["Ask about budget"],
      new_action_items: ["Send deck"],
      new_decisions: [],
      new_flags: [],
      skipped: false,
    });
    expect(standIn.functions.calls.at(-1)!.body).toEqual({ meeting_id: "m1", known });
    await expect(copilot.fetchCohostUpdate("m1", known)).rejects.toMatchObject({ message: "Slow down", status: 429 });
  });
});
