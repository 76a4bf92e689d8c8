import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

type DeepLinks = typeof import("../../src/features/auth/deepLinks");
type Client = typeof import("../../src/backend/client");
type ToastModule = typeof import("../../src/stores/toastStore");

let standIn: BackendStandIn;
let deepLinks: DeepLinks;
let client: Client;
let toasts: ToastModule;

beforeAll(async () => {
  standIn = await useStandIn();
  deepLinks = await import("../../src/features/auth/deepLinks");
  client = await import("../../src/backend/client");
  toasts = await import("../../src/stores/toastStore");
});

beforeEach(async () => {
  await client.BackendClient.auth.signOut();
  standIn.reset({ auth: { oauthEmail: "oauth@example.com" } });
  localStorage.clear();
  toasts.useToastStore.getState().clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

async function route(url: string): Promise<string[]> {
  const visited: string[] = [];
  await deepLinks.routeDeepLink(url, (path) => visited.push(path));
  return visited;
}

/** Starts an OAuth sign-in as the desktop app does and answers the link the browser returns. */
async function oauthCallbackLink(query = ""): Promise<string> {
  const { data } = await client.BackendClient.auth.signInWithOAuth({
    provider: "google",
    options: { redirectTo: `velmor://auth/callback${query}`, skipBrowserRedirect: true },
  });
  const response = await fetch(data.url!, { redirect: "manual" });
  return response.headers.get("location")!;
}

describe("routeDeepLink", () => {
  it.each([
    ["velmor://share/abc", ["/shared/abc"]],
    ["velmor://share/", []],
    ["velmor://invite/tok", ["/invite/tok"]],
    ["velmor://invite", ["/invite"]],
    ["velmor://poll/p9", ["/polls/p9"]],
    ["velmor://poll", ["/notifications"]],
    ["velmor://elsewhere/x", ["/"]],
    ["https://velmor.app/share/abc", []],
    ["not a url", []],
  ])("%s goes to %j", async (url, paths) => {
    expect(await route(url)).toEqual(paths);
  });

  it("shows the provider's description of a failed sign-in, not its short code", async () => {
    localStorage.setItem("velmor.oauth_next", "/meetings");
    expect(await route("velmor://auth/callback?error=access_denied&error_description=Consent%20refused")).toEqual([
      "/sign-in",
    ]);
    const [toast] = toasts.useToastStore.getState().toasts;
    expect(toast).toMatchObject({ variant: "error", title: "Sign-in didn't complete", description: "Consent refused" });
    expect(localStorage.getItem("velmor.oauth_next")).toBeNull();
  });

  it("goes to the target without a code, the link's own before a stored one, refusing outside ones", async () => {
    localStorage.setItem("velmor.oauth_next", "/calendar");
    expect(await route("velmor://auth/callback?next=/tasks")).toEqual(["/tasks"]);
    expect(localStorage.getItem("velmor.oauth_next")).toBeNull();
    localStorage.setItem("velmor.oauth_next", "/calendar");
    expect(await route("velmor://auth/callback")).toEqual(["/calendar"]);
    expect(await route("velmor://auth/callback")).toEqual(["/"]);
    expect(await route("velmor://auth/callback?next=//evil.example")).toEqual(["/"]);
  });

  it("exchanges a code delivered twice only once, each delivery landing on its target", async () => {
    const link = await oauthCallbackLink();
    localStorage.setItem("velmor.oauth_next", "/knowledge");
    const exchange = vi.spyOn(client.BackendClient.auth, "exchangeCodeForSession");

    const [first, second] = await Promise.all([route(link), route(link)]);
    expect(exchange).toHaveBeenCalledTimes(1);
    expect([...first, ...second].sort()).toEqual(["/", "/knowledge"]);
    const { data } = await client.BackendClient.auth.getSession();
    expect(data.session?.user.email).toBe("oauth@example.com");
    expect(toasts.useToastStore.getState().toasts).toEqual([]);
    exchange.mockRestore();
  });

  it("reports a failed exchange and returns to /sign-in", async () => {
    expect(await route("velmor://auth/callback?code=never-issued")).toEqual(["/sign-in"]);
    expect(toasts.useToastStore.getState().toasts[0]).toMatchObject({ title: "Couldn't finish sign-in", variant: "error" });
  });

  it("still lands on the target when the exchange fails but a session exists by then", async () => {
    const link = await oauthCallbackLink();
    localStorage.setItem("velmor.oauth_next", "/tasks");
    vi.spyOn(client.BackendClient.auth, "getSession")
      .mockResolvedValueOnce({ data: { session: null }, error: null })
      .mockResolvedValueOnce({ data: { session: { access_token: "x" } }, error: null } as never);
    vi.spyOn(client.BackendClient.auth, "exchangeCodeForSession").mockResolvedValueOnce({
      data: { session: null, user: null },
      error: new Error("code already used") as never,
    });
    expect(await route(link)).toEqual(["/tasks"]);
    expect(toasts.useToastStore.getState().toasts).toEqual([]);
    vi.restoreAllMocks();
  });

  it("reports an exchange that answers no session", async () => {
    const link = await oauthCallbackLink();
    vi.spyOn(client.BackendClient.auth, "exchangeCodeForSession").mockResolvedValueOnce({
      data: { session: null, user: null },
      error: null,
    } as never);
    expect(await route(link)).toEqual(["/sign-in"]);
    expect(toasts.useToastStore.getState().toasts[0]).toMatchObject({
      title: "Couldn't finish sign-in",
      description: "No session was returned — try again.",
    });
    vi.restoreAllMocks();
  });
});
