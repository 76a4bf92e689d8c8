import { describe, expect, it } from "vitest";
import { parseFunctionError } from "../../src/backend/functions";

/** A failed function call as the backend client reports it: the HTTP response as context. */
function httpError(status: number, body: string | null, message = "Edge Function returned a non-2xx status code") {
  return Object.assign(new Error(message), { context: new Response(body, { status }) });
}

describe("parseFunctionError", () => {
  it("answers a neutral record for no error", async () => {
    expect(await parseFunctionError(null)).toEqual({ status: null, code: null, message: "unknown error", details: null });
  });

  it("reads code, message and details of a JSON error body", async () => {
    const body = JSON.stringify({ error: { code: "quota_exceeded", message: "Monthly limit reached", details: { limit: 10 } } });
    expect(await parseFunctionError(httpError(429, body))).toEqual({
      status: 429,
      code: "quota_exceeded",
      message: "Monthly limit reached",
      details: { limit: 10 },
    });
  });

  it("keeps the error's own message when the JSON error has none, and nulls what is absent", async () => {
    const result = await parseFunctionError(httpError(400, JSON.stringify({ error: { code: "bad_input" } }), "call failed"));
    expect(result).toEqual({ status: 400, code: "bad_input", message: "call failed", details: null });
  });

  it("takes an error given as a plain string", async () => {
    expect((await parseFunctionError(httpError(404, JSON.stringify({ error: "No such meeting" })))).message).toBe(
      "No such meeting",
    );
  });

  it("uses any other body as the message, shortened to 200 characters", async () => {
    expect((await parseFunctionError(httpError(502, "Bad gateway"))).message).toBe("Bad gateway");
    expect((await parseFunctionError(httpError(500, JSON.stringify({ ok: false })))).message).toBe('{"ok":false}');
    const long = "z".repeat(300);
    expect((await parseFunctionError(httpError(500, long))).message).toBe(`${"z".repeat(200)}…`);
  });

  it("keeps the error's message when the body is empty or unreadable", async () => {
    expect(await parseFunctionError(httpError(503, null, "offline"))).toMatchObject({ status: 503, message: "offline" });
    const response = new Response("already read", { status: 500 });
    await response.text();
    const used = Object.assign(new Error("gone"), { context: response });
    expect(await parseFunctionError(used)).toMatchObject({ status: 500, message: "gone" });
  });

  it("works without a response, and leaves the response readable for others", async () => {
    expect(await parseFunctionError(new Error("Failed to send a request"))).toEqual({
      status: null,
      code: null,
      message: "Failed to send a request",
      details: null,
    });
    const error = httpError(400, "plain");
    await parseFunctionError(error);
    await expect(error.context.text()).resolves.toBe("plain");
  });
});
