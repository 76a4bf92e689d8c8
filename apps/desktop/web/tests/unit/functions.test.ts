// The interface's function calls against the backend stand-in: the client's own form and
// the direct form used for event streams.
import { beforeAll, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ME = { id: "11111111-1111-4111-8111-111111111111", email: "me@example.com", password: "my long password" };

let standIn: BackendStandIn;
let functions: typeof import("../../src/backend/functions");
let client: typeof import("../../src/backend/client");

beforeAll(async () => {
  standIn = await useStandIn({ users: [ME] });
  functions = await import("../../src/backend/functions");
  client = await import("../../src/backend/client");
});

describe("function calls", () => {
  it("reads a failed call's status, code and message from the response", async () => {
    standIn.scriptFunction("deepgram-token", { status: 500, json: { error: { code: "upstream", message: "Speech service down" } } });
    const { error } = await client.BackendClient.functions.invoke("deepgram-token", { body: {} });
    expect(await functions.parseFunctionError(error)).toEqual({
      status: 500,
      code: "upstream",
      message: "Speech service down",
      details: null,
    });
  });

  it("calls directly with the user's token, streams events, and words failures from the answer", async () => {
    const { postFunction, postFunctionJson } = functions;
    await expect(postFunction("ask", {})).rejects.toThrow("Not signed in");
    await client.BackendClient.auth.signInWithPassword({ email: ME.email, password: ME.password });

    standIn.scriptFunction("ask", { sse: ['{"delta":"Hel"}', '{"delta":"lo"}', "[DONE]"], chunkDelayMs: 5 });
    const stream = await postFunction("ask", { question: "hi" });
    expect(stream.headers.get("content-type")).toBe("text/event-stream");
    expect(await stream.text()).toBe('data: {"delta":"Hel"}\n\ndata: {"delta":"lo"}\n\ndata: [DONE]\n\n');
    const call = standIn.functions.calls.at(-1)!;
    expect(call.body).toEqual({ question: "hi" });
    expect(call.headers["x-velmor-client"]).toBe("desktop");
    expect(call.headers.apikey).toBe(standIn.anonKey);
    expect(call.userId).toBe(ME.id);

    standIn.scriptFunction("summarize", [
      { status: 422, json: { error: { message: "Transcript too short" } } },
      { status: 500, text: "e".repeat(300) },
      { status: 503, text: "" },
      { json: { summary: "ok" } },
    ]);
    await expect(postFunction("summarize", {})).rejects.toThrow(/^Transcript too short$/);
    await expect(postFunction("summarize", {})).rejects.toThrow(new RegExp(`^${"e".repeat(200)}$`));
    await expect(postFunction("summarize", {})).rejects.toThrow(/^HTTP 503$/);
    await expect(postFunctionJson("summarize", {})).resolves.toEqual({ summary: "ok" });
    await client.BackendClient.auth.signOut();
  });

  it("wraps errors for callers: thrown with a context, or shown as a toast", async () => {
    const { throwIfError, toastIfError } = await import("../../src/backend/errors");
    const { useToastStore } = await import("../../src/stores/toastStore");
    expect(() => throwIfError({ message: "permission denied" }, "Couldn't load shares")).toThrow(
      "Couldn't load shares: permission denied",
    );
    expect(() => throwIfError({ message: "permission denied" })).toThrow(/^permission denied$/);
    expect(() => throwIfError(null, "anything")).not.toThrow();
    expect(toastIfError(null)).toBe(true);
    expect(toastIfError(new Error("disk full"))).toBe(false);
    expect(useToastStore.getState().toasts.at(-1)).toMatchObject({
      variant: "error",
      title: "Something went wrong",
      description: "disk full",
    });
  });
});
