// Points the interface's backend client at a fresh in-process stand-in. The client reads
// its settings when its module loads, so modules that use it are imported afresh after this.
import { Outlet } from "react-router";
import { afterAll, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { startBackendStandIn, type BackendStandIn } from "../../../../local-backend/src";
import type { Seed } from "../../../../local-backend/src/types";
import { countEverySessionPastTheGates } from "./openGates";

export async function useStandIn(seed: Seed = {}): Promise<BackendStandIn> {
  const standIn = await startBackendStandIn(seed);
  // jsdom's page cannot take the events of Node's own WebSocket; realtime gets the ws package's.
  vi.stubGlobal("WebSocket", NodeWebSocket);
  vi.stubEnv("VITE_BACKEND_URL", standIn.url);
  vi.stubEnv("VITE_BACKEND_ANON_KEY", standIn.anonKey);
  vi.resetModules();
  afterAll(async () => {
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
    await standIn.stop();
  });
  return standIn;
}

/**
 * The whole application against a fresh stand-in, its two account gates opened (they are
 * tested on their own): every signed-in session counts as past them. For the tests that
 * walk its pages.
 */
export async function useAppWithOpenGates(seed: Seed = {}) {
  const standIn = await useStandIn(seed);
  const { BackendClient: client } = await import("../../src/backend/client");
  const pages = await import("../../src/app/pages");
  pages.gates.twoStep = Outlet;
  pages.gates.legal = Outlet;
  await countEverySessionPastTheGates();
  const app = await import("../../src/app/AppRoot");
  return { standIn, client, app };
}

/**
 * The link an OAuth sign-in at the stand-in comes back with (`velmor://auth/callback?code=…`),
 * as the system browser would hand it to the application; this client keeps its proof.
 */
export async function oauthReturnLink(client: typeof import("../../src/backend/client").BackendClient): Promise<string> {
  const { data } = await client.auth.signInWithOAuth({
    provider: "google",
    options: { redirectTo: "velmor://auth/callback", skipBrowserRedirect: true },
  });
  return (await fetch(data.url!, { redirect: "manual" })).headers.get("location")!;
}
