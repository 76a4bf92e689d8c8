import { BackendClient, BACKEND_ANON_KEY, BACKEND_URL } from "./client";
import { errorMessage } from "./errors";

const MAX_BODY_TEXT = 200;

function cut(text: string): string {
  return text.length > MAX_BODY_TEXT ? `${text.slice(0, MAX_BODY_TEXT)}…` : text;
}

export interface FunctionErrorInfo {
  status: number | null;
  code: string | null;
  message: string;
  details: unknown;
}

interface ResponseLike {
  status?: unknown;
  text?: () => Promise<string>;
  clone?: () => ResponseLike;
}

/**
 * What a failed function call means: the HTTP status, and the code, message and details
 * of a JSON body `{error: {...}}`; any other body becomes the message, shortened. Without
 * a body or a message of the client's, the message is `fallback`.
 */
export async function parseFunctionError(error: unknown, fallback = "unknown error"): Promise<FunctionErrorInfo> {
  if (!error) return { status: null, code: null, message: fallback, details: null };
  const info: FunctionErrorInfo = {
    status: null,
    code: null,
    message: errorMessage(error, fallback),
    details: null,
  };
  const response = (error as { context?: ResponseLike }).context;
  if (!response || typeof response !== "object") return info;
  if (typeof response.status === "number") info.status = response.status;

  let body: string;
  try {
    // A clone keeps the body readable for anyone else holding the response.
    const readable = typeof response.clone === "function" ? response.clone() : response;
    if (typeof readable.text !== "function") return info;
    body = await readable.text();
  } catch {
    return info;
  }
  if (!body) return info;

  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    info.message = cut(body);
    return info;
  }
  if (parsed && typeof parsed === "object" && "error" in parsed) {
    const inner = (parsed as { error: unknown }).error;
    if (inner && typeof inner === "object") {
      const fields = inner as { code?: unknown; message?: unknown; details?: unknown };
      info.code = typeof fields.code === "string" ? fields.code : null;
      if (typeof fields.message === "string" && fields.message) info.message = fields.message;
      info.details = fields.details ?? null;
    } else if (typeof inner === "string" && inner) {
      info.message = inner;
    }
    return info;
  }
  info.message = cut(body);
  return info;
}

/** A function's non-2xx answer: its text as the message, with the HTTP status kept. */
export class FunctionHttpError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = "FunctionHttpError";
  }
}

/** Text of a non-2xx answer: the body's `error.message`, else its start, else the status. */
async function failureText(response: Response): Promise<string> {
  let body = "";
  try {
    body = await response.text();
  } catch {
    // an unreadable body says no more than the status
  }
  try {
    const parsed = JSON.parse(body) as { error?: { message?: unknown } };
    if (typeof parsed?.error?.message === "string" && parsed.error.message) return parsed.error.message;
  } catch {
    // not JSON
  }
  if (body) return body.slice(0, MAX_BODY_TEXT);
  return `HTTP ${response.status}`;
}

/**
 * Calls a backend function directly (for event streams and endpoints whose raw answer the
 * caller reads): POST with the user's access token. Answers the response of a 2xx answer;
 * fails with "Not signed in" without a session and with the answer's text otherwise.
 */
export async function postFunction(name: string, body: unknown, init?: { signal?: AbortSignal }): Promise<Response> {
  const { data } = await BackendClient.auth.getSession();
  const token = data.session?.access_token;
  if (!token) throw new Error("Not signed in");
  const response = await fetch(`${BACKEND_URL}/functions/v1/${name}`, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${token}`,
      "Content-Type": "application/json",
      apikey: BACKEND_ANON_KEY,
      "x-velmor-client": "desktop",
    },
    body: JSON.stringify(body ?? {}),
    signal: init?.signal,
  });
  if (!response.ok) throw new FunctionHttpError(await failureText(response), response.status);
  return response;
}

/** `postFunction` for a JSON answer. */
export async function postFunctionJson<T>(name: string, body: unknown, init?: { signal?: AbortSignal }): Promise<T> {
  const response = await postFunction(name, body, init);
  return (await response.json()) as T;
}
