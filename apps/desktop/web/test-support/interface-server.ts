// Serves a built interface as the desktop shell does: the same path lookup (a path that
// names no file gets the entry page) and the same production security policy, with the
// hashes of the build's scripts, so that the browser tests also prove the build runs
// under that policy (no inline script, no eval, nothing fetched from elsewhere).
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, relative, sep } from "node:path";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

function listFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? listFiles(full) : [full];
  });
}

/**
 * The desktop shell's policy for a page driven by tests, for a backend at `backendUrl`: the
 * production policy plus realtime to a stand-in on any loopback port (the page's test backend).
 */
export function securityPolicy(backendUrl: string, scriptHashes: string[]): string {
  const backend = new URL(backendUrl);
  const websocket = `${backend.protocol === "https:" ? "wss:" : "ws:"}//${backend.host}`;
  const hashes = scriptHashes.map((hash) => `'${hash}'`).join(" ");
  return [
    "default-src 'self'",
    `script-src 'self' ${hashes}`.trim(),
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: https:",
    "font-src 'self' data:",
    `connect-src 'self' ${backend.origin} ${websocket} http://127.0.0.1:* http://localhost:* ipc: http://ipc.localhost ws://127.0.0.1:*`,
    "object-src 'none'",
    "base-uri 'self'",
    "frame-ancestors 'none'",
  ].join("; ");
}

export interface InterfaceServer {
  url: string;
  close: () => Promise<void>;
}

export async function serveInterface(distDir: string, backendUrl: string): Promise<InterfaceServer> {
  const assets = new Map<string, Buffer>();
  const hashes: string[] = [];
  for (const full of listFiles(distDir)) {
    const key = "/" + relative(distDir, full).split(sep).join("/");
    const bytes = readFileSync(full);
    assets.set(key, bytes);
    if (key.endsWith(".js") || key.endsWith(".mjs")) {
      hashes.push(`sha256-${createHash("sha256").update(bytes).digest("base64")}`);
    }
  }
  const policy = securityPolicy(backendUrl, hashes);

  const server: Server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://localhost").pathname);
    const key = [path, `${path}.html`, `${path.replace(/\/$/, "")}/index.html`].find((candidate) => assets.has(candidate)) ?? "/index.html";
    const type = CONTENT_TYPES[extname(key)] ?? "application/octet-stream";
    const headers: Record<string, string> = { "content-type": type, "cache-control": "no-store" };
    if (type.startsWith("text/html")) headers["content-security-policy"] = policy;
    res.writeHead(200, headers);
    res.end(assets.get(key));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
