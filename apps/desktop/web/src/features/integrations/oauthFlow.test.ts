// One authorisation end to end against the backend stand-in's own provider functions: the
// fake shell answers `start_oauth_flow`, and its "open in browser" plays the browser by
// following the consent page's redirect back to the loopback address as the callback event.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../../tests/unit/fakeShell";
import { useStandIn } from "../../../tests/unit/standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c1", email: "ada@example.com", password: "correct horse battery" };
const BEA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c2", email: "bea@example.com", password: "correct horse battery" };
const REDIRECT = "http://127.0.0.1:53682/callback";
const STATE = "a".repeat(64);

let standIn: BackendStandIn;
let flow: typeof import("./oauthFlow");
let connect: typeof import("./connect");
let actions: typeof import("./accountActionStore");
let errors: typeof import("./errors");
let BackendClient: typeof import("../../backend/client").BackendClient;
let shell: FakeShell;

type Callback = { provider?: string; state?: string; code?: string | null; error?: string | null };
/** What the "browser" does with the consent page; by default it follows the redirect. */
let browser: (consentUrl: string) => Promise<Callback[]>;

async function followConsent(consentUrl: string): Promise<Callback> {
  const answer = await fetch(consentUrl, { redirect: "manual" });
  const back = new URL(answer.headers.get("location") ?? "");
  return { code: back.searchParams.get("code"), state: back.searchParams.get("state") ?? "" };
}

const functionCalls = (name: string) => standIn.functions.calls.filter((call) => call.name === name);

beforeAll(async () => {
  standIn = await useStandIn();
  flow = await import("./oauthFlow");
  connect = await import("./connect");
  actions = await import("./accountActionStore");
  errors = await import("./errors");
  ({ BackendClient } = await import("../../backend/client"));
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [ADA, BEA],
    tables: { external_calendar_connections_public: [], integration_connections_public: [] },
    ownerColumns: { external_calendar_connections_public: "user_id", integration_connections_public: "user_id" },
  });
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  browser = async (url) => [await followConsent(url)];
  shell = installFakeShell(async (command, args) => {
    if (command === "start_oauth_flow") return { provider: args?.provider, redirect_uri: REDIRECT, state: STATE };
    if (command === "plugin:shell|open") {
      const provider = new URL(String(args?.path)).searchParams.get("provider") ?? "";
      // The browser answers later, as a person would: the flow is already waiting.
      void browser(String(args?.path)).then((callbacks) =>
        callbacks.forEach((callback) =>
          shell.deliver("oauth_callback", { provider, state: STATE, code: null, error: null, realm_id: null, ...callback }),
        ),
      );
    }
    return null;
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeShell();
});
afterAll(() => BackendClient.auth.signOut());

describe("one authorisation", () => {
  it("connects Google: consent, callback, exchange, stored connection and a contacts sync", async () => {
    const reply = await flow.authorize("google");
    expect(reply).toMatchObject({ provider: "google", external_email: ADA.email });
    expect(standIn.db.rows("external_calendar_connections_public")).toEqual([expect.objectContaining({ user_id: ADA.id })]);
    expect(functionCalls("oauth-google-start")[0].body).toEqual({ redirect_uri: REDIRECT, state: STATE });
    expect(functionCalls("oauth-google-exchange")[0].body).toEqual({ code: expect.any(String), redirect_uri: REDIRECT });
    await vi.waitFor(() => expect(functionCalls("email-contacts-sync")[0]?.body).toEqual({ provider: "gmail" }));
    expect(shell.listenerCount("oauth_callback")).toBe(0);
  });

  it("proves Outlook's code with a PKCE verifier the backend checks against the challenge", async () => {
    const reply = await flow.authorize("outlook");
    expect(reply.scopes).toContain("Mail.Send");
    const start = functionCalls("oauth-outlook-start")[0].body as Record<string, string>;
    const exchange = functionCalls("oauth-outlook-exchange")[0].body as Record<string, string>;
    expect(start.code_challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(exchange.code_verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    await vi.waitFor(() => expect(functionCalls("email-contacts-sync")[0]?.body).toEqual({ provider: "outlook" }));
  });

  it("ignores callbacks of another provider or another state and takes the matching one", async () => {
    browser = async (url) => [
      { provider: "outlook", code: "stolen" },
      { state: "b".repeat(64), code: "forged" },
      await followConsent(url),
    ];
    await expect(flow.authorize("hubspot")).resolves.toMatchObject({ connector_id: "hubspot" });
    expect(functionCalls("oauth-hubspot-exchange")).toHaveLength(1);
    expect(shell.listenerCount("oauth_callback")).toBe(0);
  });

  it.each([
    ["access_denied", { error: "access_denied" }, "Sign-in was cancelled.", "OAuthCancelledError"],
    ["another error", { error: "server_error" }, "Google returned an error: server_error", "Error"],
  ])("a callback with %s ends the sign-in without an exchange", async (_, callback, message, name) => {
    browser = async () => [callback];
    const failure = await flow.authorize("google").catch((error: Error) => error);
    expect([failure.name, failure.message]).toEqual([name, message]);
    expect(functionCalls("oauth-google-exchange")).toHaveLength(0);
    expect(shell.listenerCount("oauth_callback")).toBe(0);
  });

  it("names Microsoft when Outlook's redirect carries no code", async () => {
    browser = async () => [{}];
    await expect(flow.authorize("outlook")).rejects.toThrow("Microsoft sent no authorization code.");
  });

  it("gives up after five minutes with a time-out, listening no more", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    let opened!: () => void;
    const browserOpened = new Promise<void>((resolve) => (opened = resolve));
    browser = async () => {
      opened();
      return [];
    };
    const result = flow.authorize("salesforce").catch((error: Error) => error);
    await browserOpened;
    vi.advanceTimersByTime(flow.CALLBACK_TIMEOUT_MS - 1_000);
    expect(shell.listenerCount("oauth_callback")).toBe(1);
    vi.advanceTimersByTime(1_000);
    const failure = await result;
    expect(failure).toBeInstanceOf(errors.OAuthTimeoutError);
    expect(failure.message).toBe("Sign-in timed out. Try again.");
    expect(shell.listenerCount("oauth_callback")).toBe(0);
  });

  it("listens and times before the backend is asked, and stops both when the start fails", async () => {
    const timers = vi.spyOn(globalThis, "setTimeout");
    const cleared = vi.spyOn(globalThis, "clearTimeout");
    const seen: number[] = [];
    standIn.scriptFunction("oauth-google-start", () => {
      seen.push(shell.listenerCount("oauth_callback"));
      return { status: 500, json: { error: { message: "provider down" } } };
    });
    const failure = await flow.authorize("google").catch((error: Error) => error);
    expect(failure.message).toMatch(/^Couldn't start Google sign-in: /);
    expect(seen).toEqual([1]);
    expect(shell.listenerCount("oauth_callback")).toBe(0);
    const limit = timers.mock.results[timers.mock.calls.findIndex(([, delay]) => delay === flow.CALLBACK_TIMEOUT_MS)];
    expect(cleared).toHaveBeenCalledWith(limit.value);
    expect(shell.invoke).not.toHaveBeenCalledWith("plugin:shell|open", expect.anything());
  });

  it("refuses a start reply without a consent page, or with one that is not a web page", async () => {
    standIn.scriptFunction("oauth-google-start", [{ json: {} }, { json: { consent_url: "file:///etc/passwd" } }]);
    await expect(flow.authorize("google")).rejects.toThrow("Couldn't start Google sign-in: no consent URL returned");
    await expect(flow.authorize("google")).rejects.toThrow("Only web links can be opened.");
    expect(shell.listenerCount("oauth_callback")).toBe(0);
  });

  it("reports a failed exchange with the backend's own words", async () => {
    standIn.scriptFunction("oauth-hubspot-exchange", { status: 400, json: { error: { message: "invalid_grant" } } });
    await expect(flow.authorize("hubspot")).rejects.toThrow("Couldn't complete HubSpot sign-in: invalid_grant");
  });

  it("needs the desktop app and asks nothing of the shell in a browser", async () => {
    removeFakeShell();
    await expect(flow.authorize("google")).rejects.toThrow(flow.DESKTOP_ONLY);
    expect(shell.invoke).not.toHaveBeenCalled();
  });
});

describe("every connect of an account", () => {
  beforeEach(() => actions.useAccountActionStore.getState().reset());

  it("runs one authorisation at a time: a connect from elsewhere joins the card's instead of opening a second consent page", async () => {
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    browser = async (url) => {
      await answered;
      return [await followConsent(url)];
    };
    const fromCard = new Promise<unknown>((resolve) =>
      actions.useAccountActionStore.getState().start("google", "connect", async () => void resolve(await connect.connectGoogle())),
    );
    const fromComposer = connect.connectGoogle();
    await vi.waitFor(() => expect(functionCalls("oauth-google-start")).toHaveLength(1));
    expect(actions.useAccountActionStore.getState().running).toEqual({ google: "connect" });
    answer();
    const [card, composer] = await Promise.all([fromCard, fromComposer]);
    expect(composer).toBe(card);
    expect(functionCalls("oauth-google-start")).toHaveLength(1);
    expect(functionCalls("oauth-google-exchange")).toHaveLength(1);
    await vi.waitFor(() => expect(actions.useAccountActionStore.getState().running).toEqual({}));
  });

  it("is refused while the account's disconnect runs", async () => {
    let release!: () => void;
    actions.useAccountActionStore.getState().start("outlook", "disconnect", () => new Promise<void>((resolve) => (release = resolve)));
    await expect(connect.connectOutlook()).rejects.toThrow(actions.ACCOUNT_BUSY);
    expect(functionCalls("oauth-outlook-start")).toHaveLength(0);
    release();
  });

  it("exchanges nothing once another user has signed in: the consent page's answer belongs to the user who asked", async () => {
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    browser = async (url) => {
      await answered;
      return [await followConsent(url)];
    };
    const adas = connect.connectGoogle().catch((error: Error) => error);
    await vi.waitFor(() => expect(functionCalls("oauth-google-start")).toHaveLength(1));
    await BackendClient.auth.signOut();
    await BackendClient.auth.signInWithPassword({ email: BEA.email, password: BEA.password });
    answer();
    const failure = await adas;
    expect(failure).toBeInstanceOf(errors.OAuthUserChangedError);
    expect(failure).toBeInstanceOf(errors.OAuthCancelledError);
    expect(functionCalls("oauth-google-exchange")).toHaveLength(0);
    expect(standIn.db.rows("external_calendar_connections_public")).toEqual([]);
  });
});
