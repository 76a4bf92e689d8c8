// The backend client is loaded on first use. A signed-out window's first page (the sign-in
// form) does without it: the client, its auth, realtime and storage parts are most of the
// script such a page would otherwise carry. Whatever first needs it (a stored session at
// start, a sign-in the user starts, a deep link) loads it.
import type { BackendClient as Client } from "./client";

export type BackendClientType = typeof Client;

/** Where the backend client keeps the sign-in session in local storage. */
export const BACKEND_SESSION_KEY = "velmor-backend-session";
/** Where it keeps the verifier of a sign-in through the system browser (or a mailed link). */
export const BACKEND_CODE_VERIFIER_KEY = `${BACKEND_SESSION_KEY}-code-verifier`;

let loaded: BackendClientType | null = null;
const whenLoaded: ((client: BackendClientType) => void)[] = [];

/** Called once by the client's module, however it was loaded. */
export function backendClientLoaded(client: BackendClientType): void {
  loaded = client;
  for (const hook of whenLoaded.splice(0)) hook(client);
}

/** Runs `hook` with the client as soon as it is loaded (at once when it is). */
export function onBackendClientLoaded(hook: (client: BackendClientType) => void): void {
  if (loaded) hook(loaded);
  else whenLoaded.push(hook);
}

export async function loadBackendClient(): Promise<BackendClientType> {
  return loaded ?? (await import("./client")).BackendClient;
}

/**
 * The client for a question about the signed-in user: null, without loading it, while the
 * user is signed out for certain (nothing loaded it and no session can be stored).
 */
export async function backendClientIfSignedIn(): Promise<BackendClientType | null> {
  if (loaded) return loaded;
  return mayStartSignedIn() ? await loadBackendClient() : null;
}

function storedKey(key: string): boolean {
  try {
    return window.localStorage.getItem(key) !== null;
  } catch {
    // Storage that cannot be read tells nothing: the client decides.
    return true;
  }
}

/**
 * Whether the page may start signed in: a stored session, a sign-in under way through the
 * system browser or a mailed link, or the answer of one in the page's address. Only when
 * none of these holds is the user known to be signed out without asking the client.
 */
export function mayStartSignedIn(): boolean {
  if (storedKey(BACKEND_SESSION_KEY) || storedKey(BACKEND_CODE_VERIFIER_KEY)) return true;
  const { search, hash } = window.location;
  return /[?&#](code|access_token|refresh_token|error|error_description)=/.test(`${search}${hash}`);
}
