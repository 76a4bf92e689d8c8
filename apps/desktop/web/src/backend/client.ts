import { createClient } from "@supabase/supabase-js";
import { BACKEND_SESSION_KEY, backendClientLoaded } from "./lazyClient";
import { backendAnonKey, backendUrl } from "./settings";

// A build without backend settings must still start (it shows the sign-in page and every
// backend call fails with a network error), so missing values get inert stand-ins here
// rather than making the client throw while the bundle loads.
const url = backendUrl() || "https://backend.invalid";
const anonKey = backendAnonKey() || "unconfigured";
if (!backendUrl() || !backendAnonKey()) {
  console.warn("backend: no backend URL or public key configured; sign-in will not work");
}

export { BACKEND_SESSION_KEY };

/**
 * The one configured client of the backend: the session persists in local storage and
 * refreshes itself, sign-in uses PKCE, a session in the page URL is picked up, and every
 * request names this client.
 */
export const BackendClient = createClient(url, anonKey, {
  auth: {
    persistSession: true,
    autoRefreshToken: true,
    detectSessionInUrl: true,
    flowType: "pkce",
    storageKey: BACKEND_SESSION_KEY,
  },
  global: { headers: { "x-velmor-client": "desktop" } },
});

export const BACKEND_URL = url;
export const BACKEND_ANON_KEY = anonKey;

// Whoever waits for the client (the sign-in state follows it from its first load on) hears
// of it now, however the module was loaded.
backendClientLoaded(BackendClient);
