// The stream reader against one body cut in every way a network can cut it.
import { describe, expect, it } from "vitest";
import {
  ASK_EVENT_TYPES,
  MEETING_ASSISTANT_EVENT_TYPES,
  readAssistantStream,
  type AssistantEventType,
  type AssistantStreamHandlers,
} from "../../../src/features/assist/readAssistantStream";

const delta = (text: string) => JSON.stringify({ type: "content_block_delta", delta: { type: "text_delta", text } });
const task = (title: string) => ({ kind: "create_task", title, extra: "dropped" });
const source = (n: number) => ({ url: `https://example.com/${n}`, title: `Page ${n}` });

const BODY = [
  `data: ${delta("Grüß ")}\n\n`,
  // comments and other fields are not data; the second delta carries a four-byte character
  `: keep-alive\nevent: message\ndata: ${delta("dich 👋")}\n\n`,
  "data:\n\n",
  "data: [DONE]\n\n",
  "data: not json\n\n",
  `data: {"type":"content_block_delta","delta":{"type":"text_delta","text":""}}\n\n`,
  `data: {"type":"content_block_delta","delta":{"type":"input_json_delta","text":"x"}}\n\n`,
  `data: {"type":"who_knows","text":"x"}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_actions", summary: "Two tasks", intents: [task("One"), { kind: "create_task", title: "" }, { kind: "launch_rocket" }, task("Two")], connected: ["hubspot", 3] })}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_navigate", intent: { kind: "navigate", target: { kind: "route", name: "tasks" } } })}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_navigate", intent: { kind: "navigate", target: { kind: "meeting" } } })}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_search_state", active: true })}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_sources", sources: [source(1), source(2)] })}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_sources", sources: Array.from({ length: 21 }, (_, n) => source(n)) })}\n\n`,
  `data: ${JSON.stringify({ type: "velmor_sources", sources: [source(3), { url: "not a url", title: "x" }] })}\n\n`,
  // the last frame has no blank line after it
  `data: ${delta("Ende")}`,
].join("");

const BYTES = new TextEncoder().encode(BODY);

function bodyIn(chunks: Uint8Array[]): Response {
  return new Response(
    new ReadableStream<Uint8Array>({
      start(controller) {
        for (const chunk of chunks) controller.enqueue(chunk);
        controller.close();
      },
    }),
  );
}

function splitAt(bytes: Uint8Array, cuts: number[]): Uint8Array[] {
  const points = [0, ...cuts, bytes.length];
  return points.slice(1).map((end, index) => bytes.slice(points[index], end));
}

function recorder() {
  const log: unknown[][] = [];
  const handlers: AssistantStreamHandlers = {
    onDelta: (text) => log.push(["delta", text]),
    onNavigate: (intent) => log.push(["navigate", intent.target]),
    onActions: (actions) => log.push(["actions", actions]),
    onSources: (sources) => log.push(["sources", sources.map((s) => s.title)]),
    onSearchState: (active) => log.push(["searching", active]),
    onDone: () => log.push(["done"]),
    onError: (error) => log.push(["error", error.message]),
  };
  return { log, handlers };
}

const ASK_EXPECTED = [
  ["delta", "Grüß "],
  ["delta", "dich 👋"],
  [
    "actions",
    {
      summary: "Two tasks",
      intents: [
        { kind: "create_task", title: "One" },
        { kind: "create_task", title: "Two" },
      ],
      connected: ["hubspot"],
    },
  ],
  ["navigate", { kind: "route", name: "tasks" }],
  ["delta", "Ende"],
  ["done"],
];

const MEETING_EXPECTED = [
  ["delta", "Grüß "],
  ["delta", "dich 👋"],
  ["navigate", { kind: "route", name: "tasks" }],
  ["searching", true],
  ["sources", ["Page 1", "Page 2"]],
  ["delta", "Ende"],
  ["done"],
];

const blankLine = BODY.indexOf("\n\n");
const fourByteChar = BYTES.indexOf(0xf0);

const CHUNKINGS: [string, Uint8Array[]][] = [
  ["in one piece", [BYTES]],
  ["byte by byte", splitAt(BYTES, Array.from({ length: BYTES.length - 1 }, (_, i) => i + 1))],
  ["between the two line feeds", splitAt(BYTES, [blankLine + 1])],
  ["inside a four-byte character", splitAt(BYTES, [fourByteChar + 1, fourByteChar + 2, fourByteChar + 3])],
  ["in a single byte after \"data:\"", splitAt(BYTES, [5, 6])],
];

async function read(chunks: Uint8Array[], types: ReadonlySet<AssistantEventType>) {
  const { log, handlers } = recorder();
  await readAssistantStream(bodyIn(chunks), handlers, undefined, types);
  return log;
}

describe("readAssistantStream", () => {
  it.each(CHUNKINGS)("delivers the same events whatever the cutting: %s", async (_name, chunks) => {
    expect(await read(chunks, ASK_EVENT_TYPES)).toEqual(ASK_EXPECTED);
    expect(await read(chunks, MEETING_ASSISTANT_EVENT_TYPES)).toEqual(MEETING_EXPECTED);
  });

  it("delivers the same events for a cut at any position of the first frames", async () => {
    // the first frames hold a blank line, a comment, a multi-byte character and an empty payload
    const span = BODY.indexOf("data: [DONE]") + 1;
    for (let cut = 1; cut < span; cut += 1) {
      expect(await read(splitAt(BYTES, [cut]), ASK_EVENT_TYPES), `cut at ${cut}`).toEqual(ASK_EXPECTED);
    }
  });

  it("skips actions without an actions handler, and ends an empty body with done", async () => {
    const { log, handlers } = recorder();
    delete handlers.onActions;
    await readAssistantStream(bodyIn([BYTES]), handlers, undefined, ASK_EVENT_TYPES);
    expect(log.filter(([kind]) => kind === "actions")).toEqual([]);

    expect(await read([new TextEncoder().encode("\n\n  \n")], ASK_EVENT_TYPES)).toEqual([["done"]]);
  });

  it("passes a read failure to the error handler, and ends silently after an abort", async () => {
    const failing = (reason: unknown, controller?: AbortController) =>
      new Response(
        new ReadableStream<Uint8Array>({
          start(stream) {
            stream.enqueue(new TextEncoder().encode(`data: ${delta("Hi")}\n\ndata: ${delta("late")}`));
            if (controller) controller.signal.addEventListener("abort", () => stream.error(reason));
            else stream.error(reason);
          },
        }),
      );

    let { log, handlers } = recorder();
    await readAssistantStream(failing(new TypeError("network lost")), handlers, undefined, ASK_EVENT_TYPES);
    expect(log).toEqual([["error", "network lost"]]);

    ({ log, handlers } = recorder());
    await readAssistantStream(failing("plain text"), handlers, undefined, ASK_EVENT_TYPES);
    expect(log).toEqual([["error", "plain text"]]);

    const controller = new AbortController();
    ({ log, handlers } = recorder());
    const onDelta = handlers.onDelta;
    handlers.onDelta = (text) => {
      onDelta(text);
      controller.abort();
    };
    await readAssistantStream(failing(new DOMException("aborted", "AbortError"), controller), handlers, controller.signal, ASK_EVENT_TYPES);
    // the half frame after the abort is never delivered, and neither done nor an error follows
    expect(log).toEqual([["delta", "Hi"]]);
  });
});
