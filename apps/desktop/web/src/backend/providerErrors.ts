// Failures of the functions that act in the user's Google or Outlook account (sending mail,
// reading the signature, creating calendar events). A connection whose grant was revoked
// or lacks a permission answers 412 / "precondition_failed": the pages offer a reconnect
// for that instead of an error toast.
import { errorMessage } from "./errors";

/** The provider connection lost its permissions: the user must connect it again. */
export class EdgeNotConnectedError extends Error {
  constructor(message = "The account needs to be reconnected.") {
    super(message);
    this.name = "EdgeNotConnectedError";
  }
}

interface ReplyLike {
  status?: unknown;
  text?: () => Promise<string>;
  clone?: () => ReplyLike;
}

async function replyText(reply: ReplyLike): Promise<string> {
  try {
    // A clone keeps the body readable for anyone else holding the reply.
    const readable = typeof reply.clone === "function" ? reply.clone() : reply;
    return typeof readable.text === "function" ? await readable.text() : "";
  } catch {
    return "";
  }
}

/** The error body `{error: {code, message}}` of a reply, when it is one. */
function errorBody(text: string): { code?: unknown; message?: unknown } | null {
  try {
    const parsed = JSON.parse(text) as { error?: unknown };
    return parsed && typeof parsed.error === "object" && parsed.error ? (parsed.error as { code?: unknown; message?: unknown }) : null;
  } catch {
    return null;
  }
}

/**
 * The best text of a failed provider call: the body's `error.message`, else the body's
 * text, else the client's message, else "Unknown error".
 */
export async function readProviderErrorText(error: unknown): Promise<{ text: string; notConnected: boolean }> {
  const reply = (error as { context?: ReplyLike } | null)?.context;
  const body = reply && typeof reply === "object" ? await replyText(reply) : "";
  const inner = body ? errorBody(body) : null;
  const status = reply && typeof reply === "object" ? reply.status : undefined;
  const text =
    (typeof inner?.message === "string" && inner.message) || body || errorMessage(error, "") || "Unknown error";
  return { text, notConnected: status === 412 || inner?.code === "precondition_failed" };
}

/** A failed provider call as an error: an `EdgeNotConnectedError` when it needs a reconnect. */
export async function readProviderError(error: unknown): Promise<Error> {
  const { text, notConnected } = await readProviderErrorText(error);
  return notConnected ? new EdgeNotConnectedError(text) : new Error(text);
}
