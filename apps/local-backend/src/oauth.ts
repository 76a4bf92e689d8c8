// The outside accounts' side of a connection, as the backend's functions and the providers'
// consent pages would play it: "oauth-{provider}-start" registers the loopback redirect and
// answers a consent page of ours, which approves at once and redirects back with a
// one-time code; "oauth-{provider}-exchange" redeems that code (checking the PKCE proof
// where one was given) and stores the connection row the interface reads.
import { createHash, randomBytes } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Database } from "./database";
import { send } from "./http";
import type { Row, ScriptedCall, ScriptedResponse } from "./types";

export const CONSENT_PATH = "/oauth/v1/authorize";

const MAIL_PROVIDERS = {
  google: ["https://www.googleapis.com/auth/gmail.send", "https://www.googleapis.com/auth/calendar.events", "openid", "email"],
  outlook: ["Mail.Send", "Calendars.ReadWrite", "User.Read", "offline_access"],
} as const;
const CRM_PROVIDERS = {
  hubspot: ["crm.objects.contacts.read", "crm.objects.contacts.write", "crm.objects.deals.read"],
  salesforce: ["api", "refresh_token"],
} as const;
const CRM_LABELS: Record<string, string> = { hubspot: "HubSpot (local)", salesforce: "Salesforce (local)" };

type Provider = keyof typeof MAIL_PROVIDERS | keyof typeof CRM_PROVIDERS;

const MAIL_TABLE = "external_calendar_connections_public";
const CRM_TABLE = "integration_connections_public";
const SERVICE = { kind: "service" } as const;

interface Grant {
  provider: Provider;
  userId: string;
  redirectUri: string;
  challenge: string | null;
}

function isProvider(name: string): name is Provider {
  return name in MAIL_PROVIDERS || name in CRM_PROVIDERS;
}

/** Only the loopback receiver of the desktop app may be redirected to: no open redirect. */
function isLoopbackRedirect(value: unknown): value is string {
  if (typeof value !== "string") return false;
  try {
    const url = new URL(value);
    return url.protocol === "http:" && (url.hostname === "127.0.0.1" || url.hostname === "localhost") && !url.search;
  } catch {
    return false;
  }
}

const failure = (status: number, message: string): ScriptedResponse => ({ status, json: { error: { message } } });

export class OAuthProviders {
  /** Started sign-ins by state, then issued codes; each is used once. */
  private started = new Map<string, Grant>();
  private issued = new Map<string, Grant>();

  constructor(
    private readonly db: Database,
    private readonly emailOf: (userId: string) => string | null,
    private readonly baseUrl: () => string,
  ) {}

  reset(): void {
    this.started.clear();
    this.issued.clear();
  }

  /** Answers the functions of connected accounts; undefined for any other name. */
  answer(call: ScriptedCall): ScriptedResponse | undefined {
    const match = /^oauth-([a-z]+)-(start|exchange|disconnect)$/.exec(call.name);
    const known = match && isProvider(match[1]);
    if (!known && call.name !== "email-contacts-sync" && call.name !== "integration-initial-sync") return undefined;
    if (!call.userId) return failure(401, "Not signed in");
    const body = (call.body && typeof call.body === "object" ? call.body : {}) as Record<string, unknown>;
    if (call.name === "email-contacts-sync") return { json: { ok: true, contacts: 0 } };
    if (call.name === "integration-initial-sync") return { json: { results: this.initialSync(call.userId, body) } };
    const provider = match![1] as Provider;
    if (match![2] === "start") return this.start(provider, call.userId, body);
    if (match![2] === "exchange") return this.exchange(provider, call.userId, body);
    return this.disconnect(provider, call.userId);
  }

  /** The consent page: approves the started sign-in and sends the browser back with a code. */
  consent(req: IncomingMessage, res: ServerResponse, url: URL): void {
    const state = url.searchParams.get("state") ?? "";
    const grant = this.started.get(state);
    if (req.method !== "GET" || !grant || grant.provider !== url.searchParams.get("provider")) {
      send(res, 400, "This sign-in is unknown or was already used. Start it again from Velmor.");
      return;
    }
    this.started.delete(state);
    const code = randomBytes(16).toString("hex");
    this.issued.set(code, grant);
    const back = new URL(grant.redirectUri);
    back.searchParams.set("code", code);
    back.searchParams.set("state", state);
    res.writeHead(302, { location: back.toString(), "content-length": "0" });
    res.end();
  }

  private start(provider: Provider, userId: string, body: Record<string, unknown>): ScriptedResponse {
    if (!isLoopbackRedirect(body.redirect_uri)) return failure(400, "redirect_uri must be the app's loopback address");
    if (typeof body.state !== "string" || body.state.length < 16) return failure(400, "state is missing");
    const challenge = typeof body.code_challenge === "string" ? body.code_challenge : null;
    if (provider === "outlook" && !/^[A-Za-z0-9_-]{43}$/.test(challenge ?? "")) return failure(400, "code_challenge is missing");
    this.started.set(body.state, { provider, userId, redirectUri: body.redirect_uri, challenge });
    const consent = new URL(CONSENT_PATH, this.baseUrl());
    consent.searchParams.set("provider", provider);
    consent.searchParams.set("state", body.state);
    return { json: { consent_url: consent.toString() } };
  }

  private exchange(provider: Provider, userId: string, body: Record<string, unknown>): ScriptedResponse {
    const grant = typeof body.code === "string" ? this.issued.get(body.code) : undefined;
    if (!grant || grant.provider !== provider || grant.userId !== userId || grant.redirectUri !== body.redirect_uri) {
      return failure(400, "invalid_grant: the authorization code is unknown, used or not yours");
    }
    this.issued.delete(body.code as string);
    if (grant.challenge !== null) {
      const verifier = typeof body.code_verifier === "string" ? body.code_verifier : "";
      const proof = createHash("sha256").update(verifier).digest("base64url");
      if (proof !== grant.challenge) return failure(400, "invalid_grant: the code verifier does not match");
    }
    return { json: this.store(provider, userId) };
  }

  private store(provider: Provider, userId: string): Row {
    this.disconnect(provider, userId);
    const common = { id: randomBytes(16).toString("hex"), user_id: userId, connected_at: new Date().toISOString() };
    if (provider === "google" || provider === "outlook") {
      const row = { ...common, provider, external_email: this.emailOf(userId), scopes: [...MAIL_PROVIDERS[provider]] };
      return this.db.insert(MAIL_TABLE, SERVICE, [row])[0];
    }
    const row = { ...common, connector_id: provider, external_account_label: CRM_LABELS[provider], scopes: [...CRM_PROVIDERS[provider]] };
    return this.db.insert(CRM_TABLE, SERVICE, [row])[0];
  }

  private disconnect(provider: Provider, userId: string): ScriptedResponse {
    const mail = provider === "google" || provider === "outlook";
    const column = mail ? "provider" : "connector_id";
    const table = mail ? MAIL_TABLE : CRM_TABLE;
    if (this.db.hasTable(table)) this.db.delete(table, SERVICE, (row) => row.user_id === userId && row[column] === provider);
    return { json: { ok: true } };
  }

  /** A local backend holds no CRM records: every connected CRM is skipped. */
  private initialSync(userId: string, body: Record<string, unknown>): Row[] {
    const connected = this.db.hasTable(CRM_TABLE)
      ? this.db.select(CRM_TABLE, SERVICE, (row) => row.user_id === userId).map((row) => String(row.connector_id))
      : [];
    return connected
      .filter((id) => body.connector_id === undefined || body.connector_id === id)
      .map((connector_id) => ({ connector_id, skipped: true, reason: "no CRM records in the local backend" }));
  }
}
