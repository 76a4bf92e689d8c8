// The catalogue's derived lists, PKCE, the function-error text, the status readers and the
// store's load, against the backend stand-in through the real backend client.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";
import { connectedConnectors, connectorLabel, crmConnectors, hasConnectedCrm } from "./catalog";
import { createPkcePair, pkceChallenge } from "./pkce";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c2", email: "ada@example.com", password: "correct horse battery" };
const GRACE = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c3", email: "grace@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let connections: typeof import("./connections");
let errors: typeof import("./errors");
let store: typeof import("./integrationStore");
let auth: typeof import("../../stores/authStore");
let BackendClient: typeof import("../../backend/client").BackendClient;

async function signIn(user: typeof ADA) {
  const { data } = await BackendClient.auth.signInWithPassword({ email: user.email, password: user.password });
  auth.useAuthStore.setState({ user: data.user });
}

beforeAll(async () => {
  standIn = await useStandIn();
  connections = await import("./connections");
  errors = await import("./errors");
  store = await import("./integrationStore");
  auth = await import("../../stores/authStore");
  ({ BackendClient } = await import("../../backend/client"));
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [ADA, GRACE],
    tables: {
      profiles: [
        { id: ADA.id, skill_autorun: { crm_autofill: true } },
        { id: GRACE.id, skill_autorun: null },
      ],
      integration_connections_public: [
        { id: "c1", user_id: ADA.id, connector_id: "hubspot", external_account_label: "Acme portal", scopes: ["crm.objects.contacts.read"], connected_at: "2026-05-01T00:00:00Z" },
        { id: "c2", user_id: ADA.id, connector_id: "", external_account_label: null, scopes: null, connected_at: null },
      ],
      external_calendar_connections_public: [
        { id: "e1", user_id: ADA.id, provider: "google", external_email: "ada@gmail.com", scopes: ["gmail.send"], connected_at: "2026-05-02T00:00:00Z" },
        { id: "e2", user_id: ADA.id, provider: "hubspot", external_email: null, scopes: [], connected_at: null },
      ],
    },
    ownerColumns: { profiles: "id", integration_connections_public: "user_id", external_calendar_connections_public: "user_id" },
  });
  store.useIntegrationStore.getState().reset();
  await signIn(ADA);
});
afterAll(() => BackendClient.auth.signOut());

describe("the connector catalogue", () => {
  it("derives the connected connectors, whether a CRM is among them, and the CRMs Velmor writes to", () => {
    expect(connectedConnectors(["outlook", "velmor", "hubspot", "unknown"])).toEqual([
      { id: "hubspot", label: "HubSpot", kind: ["crm"] },
      { id: "outlook", label: "Outlook Calendar", kind: ["calendar"] },
    ]);
    expect([hasConnectedCrm(["google", "velmor"]), hasConnectedCrm(["pqos"]), hasConnectedCrm(["salesforce"])]).toEqual([false, true, true]);
    expect(crmConnectors).toEqual([
      { id: "hubspot", label: "HubSpot" },
      { id: "salesforce", label: "Salesforce" },
    ]);
    expect([connectorLabel("docusign"), connectorLabel("zoho")]).toEqual(["DocuSign", "zoho"]);
  });
});

describe("PKCE", () => {
  // RFC 7636, appendix B.
  const octets = [116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121];
  const verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

  it("matches the RFC's example: 32 random octets give the verifier, whose S256 digest is the challenge", async () => {
    expect(await pkceChallenge(verifier)).toBe("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    vi.spyOn(crypto, "getRandomValues").mockImplementationOnce((array) => {
      (array as Uint8Array).set(octets);
      return array;
    });
    expect(await createPkcePair()).toEqual({ verifier, challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM" });
    vi.restoreAllMocks();
    const [a, b] = [await createPkcePair(), await createPkcePair()];
    expect(a.verifier).toHaveLength(43);
    expect(a.verifier).not.toBe(b.verifier);
  });
});

describe("the text of a failed function call", () => {
  const replyError = (body: string, status = 500) => Object.assign(new Error("Edge Function returned a non-2xx status code"), { context: new Response(body, { status }) });

  it.each([
    ["the JSON reply's error.message", replyError('{"error":{"message":"token revoked"}}'), "token revoked"],
    ["a JSON reply without one, as text", replyError('{"detail":"nope"}'), '{"detail":"nope"}'],
    ["a text reply", replyError("upstream timed out"), "upstream timed out"],
    ["an empty reply: the client's message", replyError(""), "Edge Function returned a non-2xx status code"],
    ["no reply at all: the client's message", new Error("Failed to fetch"), "Failed to fetch"],
    ["nothing to go by", {}, "Unknown error"],
  ])("takes %s", async (_, error, text) => {
    expect(await errors.functionErrorText(error)).toBe(text);
  });

  it("names the step of a failed disconnect and of a failed initial sync", async () => {
    standIn.scriptFunction("oauth-outlook-disconnect", { status: 502, text: "" });
    await expect(connections.disconnectOutlook()).rejects.toThrow(/^Couldn't disconnect Outlook: Edge Function returned/);
    standIn.scriptFunction("integration-initial-sync", { status: 409, json: { error: { message: "sync already running" } } });
    await expect(connections.runInitialSync("hubspot")).rejects.toThrow(/^sync already running$/);
  });
});

describe("status readers and the initial sync", () => {
  it("reads a connection or a not-connected record, and a failed read as a failure", async () => {
    expect(await connections.getGoogleConnection()).toEqual({ connected: true, email: "ada@gmail.com", scopes: ["gmail.send"], connected_at: "2026-05-02T00:00:00Z" });
    expect(await connections.getHubSpotConnection()).toMatchObject({ connected: true, label: "Acme portal" });
    const nothing = { connected: false, scopes: [], connected_at: null };
    expect(await connections.getSalesforceConnection()).toEqual({ ...nothing, label: null });
    standIn.db.failTable("external_calendar_connections_public", { code: "42501", message: "permission denied" });
    // Taken for "not connected", a failed read would offer to connect an account that is.
    await expect(connections.getGoogleConnection()).rejects.toThrow("Couldn't read the connection: permission denied");
  });

  it("sends the connector and the force flag only when given, and counts the facts learned", async () => {
    standIn.scriptFunction("integration-initial-sync", {
      json: { results: [{ connector_id: "hubspot", skipped: false, companies: 2, contacts: 5, deals: 1, facts: 12 }, { connector_id: "salesforce", skipped: true }] },
    });
    const result = await connections.runInitialSync("hubspot", true);
    await connections.runInitialSync();
    expect(standIn.functions.calls.map((call) => call.body)).toEqual([{ connector_id: "hubspot", force: true }, {}]);
    expect(connections.countSyncedFacts(result)).toBe(12);
  });
});

describe("IntegrationStore", () => {
  it("loads once for concurrent callers, keeps non-empty ids without repeats, and reads the skill settings", async () => {
    const from = vi.spyOn(BackendClient, "from");
    await Promise.all([store.useIntegrationStore.getState().load(), store.useIntegrationStore.getState().load()]);
    await store.useIntegrationStore.getState().load();
    expect(from.mock.calls.map(([table]) => table).sort()).toEqual(
      ["external_calendar_connections_public", "integration_connections_public", "profiles"],
    );
    expect(store.useIntegrationStore.getState()).toMatchObject({
      loaded: true,
      loading: false,
      userId: ADA.id,
      connectedIds: ["hubspot", "google"],
      skillAutorun: { crm_autofill: true },
    });
    from.mockRestore();
  });

  it("reloads for another user, and keeps the ids it had when a read fails", async () => {
    await store.useIntegrationStore.getState().load();
    await signIn(GRACE);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    standIn.db.failTable("integration_connections_public", { code: "42501", message: "permission denied" });
    await store.useIntegrationStore.getState().load();
    expect(warn).toHaveBeenCalledWith("capabilities load failed", expect.anything());
    expect(store.useIntegrationStore.getState()).toMatchObject({ loaded: true, loading: false, userId: GRACE.id, connectedIds: ["hubspot", "google"] });
    standIn.db.failTable("integration_connections_public", null);
    await store.useIntegrationStore.getState().load(true);
    expect(store.useIntegrationStore.getState()).toMatchObject({ connectedIds: [], skillAutorun: {} });
    warn.mockRestore();
  });
});
