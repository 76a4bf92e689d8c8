// Deployment values, fixed when the interface is built (see the build's VITE_* variables),
// and the one runtime exception: the backend a test puts in place while it drives the page.

function setting(value: string | undefined): string {
  return (value ?? "").trim();
}

/** Where a test that drives the application stores the backend it started for the page. */
export const TEST_BACKEND_KEY = "velmor.test_backend";

interface TestBackend {
  url: string;
  anonKey: string;
}

function isLoopbackHttp(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === "http:" && (url.hostname === "127.0.0.1" || url.hostname === "localhost");
  } catch {
    return false;
  }
}

/**
 * The backend a test stored under `TEST_BACKEND_KEY`. Honoured only while a WebDriver drives
 * the page (`navigator.webdriver`: the application was started with "--automation", or a
 * test browser runs it) and only for a loopback address, so stored data can never send an
 * ordinary session's requests anywhere else.
 */
function testBackend(): TestBackend | null {
  try {
    if (typeof navigator === "undefined" || navigator.webdriver !== true) return null;
    const stored = JSON.parse(globalThis.localStorage?.getItem(TEST_BACKEND_KEY) ?? "null") as Partial<TestBackend> | null;
    if (typeof stored?.url !== "string" || typeof stored.anonKey !== "string" || !stored.anonKey) return null;
    return isLoopbackHttp(stored.url) ? { url: stored.url.replace(/\/+$/, ""), anonKey: stored.anonKey } : null;
  } catch {
    return null;
  }
}

/** The backend project's base URL. */
export function backendUrl(): string {
  return testBackend()?.url ?? setting(import.meta.env.VITE_BACKEND_URL).replace(/\/+$/, "");
}

/** The backend project's public (anonymous) client key. */
export function backendAnonKey(): string {
  return testBackend()?.anonKey ?? setting(import.meta.env.VITE_BACKEND_ANON_KEY);
}

/** The public web origin for links people open in a browser (invitations, e-mail links). */
export function publicWebOrigin(): string {
  return setting(import.meta.env.VITE_PUBLIC_WEB_ORIGIN).replace(/\/+$/, "");
}
