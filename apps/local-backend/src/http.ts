import type { IncomingMessage, ServerResponse } from "node:http";

export const CORS_HEADERS: Record<string, string> = {
  "access-control-allow-origin": "*",
  "access-control-allow-headers": "*",
  "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS, HEAD",
  "access-control-expose-headers": "content-range, x-supabase-api-version, content-type",
  "access-control-max-age": "600",
};

/** `headers` plus the CORS header that lets the page read each of them. */
export function exposing(headers: Record<string, string>): Record<string, string> {
  const names = Object.keys(headers).filter((name) => !name.toLowerCase().startsWith("access-control-"));
  if (names.length === 0) return headers;
  const exposed = `${CORS_HEADERS["access-control-expose-headers"]}, ${names.join(", ")}`;
  return { ...headers, "access-control-expose-headers": exposed };
}

export async function readBody(req: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  for await (const chunk of req) chunks.push(chunk as Buffer);
  return Buffer.concat(chunks);
}

export function parseJson(buffer: Buffer): unknown {
  if (buffer.length === 0) return null;
  try {
    return JSON.parse(buffer.toString("utf8"));
  } catch {
    return undefined;
  }
}

/** Answers with a whole body: text as is, anything else as JSON (sized, never chunked). */
export function send(res: ServerResponse, status: number, body?: unknown, headers: Record<string, string> = {}): void {
  const all = { ...CORS_HEADERS, ...headers };
  if (body === undefined || status === 204) {
    res.writeHead(status, all);
    res.end();
    return;
  }
  const text = Buffer.isBuffer(body) || typeof body === "string";
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(text ? (body as string) : JSON.stringify(body));
  const type = text ? "text/plain; charset=utf-8" : "application/json; charset=utf-8";
  res.writeHead(status, { "content-type": type, ...all, "content-length": String(bytes.length) });
  res.end(bytes);
}

export function headerMap(req: IncomingMessage): Record<string, string> {
  const headers: Record<string, string> = {};
  for (const [key, value] of Object.entries(req.headers)) {
    if (typeof value === "string") headers[key] = value;
    else if (Array.isArray(value)) headers[key] = value.join(", ");
  }
  return headers;
}

export function bearerToken(req: IncomingMessage): string | null {
  const header = req.headers.authorization;
  if (!header) return null;
  const match = /^Bearer\s+(.+)$/i.exec(header);
  return match ? match[1].trim() : null;
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
