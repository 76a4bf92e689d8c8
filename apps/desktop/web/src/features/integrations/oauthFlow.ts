// One authorisation of an outside account: the native side opens a loopback receiver, the
// backend hands out the provider's consent page, the system browser shows it, and the
// provider's redirect comes back as an "oauth_callback" event whose code the backend
// exchanges for the connection.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { isDesktopShell, NativeBridge, onNativeEvent, openWebLink, type EventPayload } from "../../native";
import { functionErrorText, OAuthCancelledError, OAuthTimeoutError, OAuthUserChangedError } from "./errors";
import { createPkcePair } from "./pkce";

export type OAuthProvider = "google" | "outlook" | "hubspot" | "salesforce";

/** The connection the backend stored, as its exchange function answers it. */
export interface ExchangeReply {
  external_email?: string | null;
  external_account_label?: string | null;
  scopes?: string[] | null;
  [field: string]: unknown;
}

export const DESKTOP_ONLY = "Connecting accounts requires the desktop app — not available in the browser preview.";

/** How long the browser may take; the native receiver gives up at the same time. */
export const CALLBACK_TIMEOUT_MS = 300_000;

const PROVIDER_NAMES: Record<OAuthProvider, string> = {
  google: "Google",
  outlook: "Outlook",
  hubspot: "HubSpot",
  salesforce: "Salesforce",
};

/** Who sent the redirect: Outlook accounts sign in at Microsoft. */
const ISSUERS: Record<OAuthProvider, string> = {
  google: "Google",
  outlook: "Microsoft",
  hubspot: "HubSpot",
  salesforce: "Salesforce",
};

/** Where contacts are read from after a mail account connects. */
const CONTACT_SOURCES: Partial<Record<OAuthProvider, string>> = { google: "gmail", outlook: "outlook" };

type Callback = EventPayload<"oauth_callback">;

interface PendingCallback {
  /** The first callback of this provider and state; rejects with `OAuthTimeoutError`. */
  arrived: Promise<Callback>;
  /** Stops waiting: the listener and the timer go. */
  stop: () => void;
}

/** Listens for this authorisation's callback; every other one is ignored. */
function awaitCallback(provider: OAuthProvider, state: string): PendingCallback {
  let stop = () => {};
  const arrived = new Promise<Callback>((resolve, reject) => {
    const unlisten = onNativeEvent("oauth_callback", (payload) => {
      if (payload.provider !== provider || payload.state !== state) return;
      stop();
      resolve(payload);
    });
    const timer = setTimeout(() => {
      stop();
      reject(new OAuthTimeoutError());
    }, CALLBACK_TIMEOUT_MS);
    stop = () => {
      clearTimeout(timer);
      unlisten();
    };
  });
  // The caller awaits it only once the consent page is open; a time-out before that must
  // not count as unhandled.
  arrived.catch(() => {});
  return { arrived, stop };
}

async function consentUrl(provider: OAuthProvider, body: Record<string, string>): Promise<string> {
  const { data, error } = await BackendClient.functions.invoke(`oauth-${provider}-start`, { body });
  const url = (data as { consent_url?: unknown } | null)?.consent_url;
  if (error || typeof url !== "string" || !url) {
    const reason = error ? errorMessage(error) : "no consent URL returned";
    throw new Error(`Couldn't start ${PROVIDER_NAMES[provider]} sign-in: ${reason}`);
  }
  return url;
}

function codeOf(provider: OAuthProvider, callback: Callback): string {
  if (callback.error === "access_denied") throw new OAuthCancelledError();
  if (callback.error) throw new Error(`${ISSUERS[provider]} returned an error: ${callback.error}`);
  if (!callback.code) throw new Error(`${ISSUERS[provider]} sent no authorization code.`);
  return callback.code;
}

async function exchange(provider: OAuthProvider, body: Record<string, string>): Promise<ExchangeReply> {
  const { data, error } = await BackendClient.functions.invoke(`oauth-${provider}-exchange`, { body });
  if (error || !data || typeof data !== "object") {
    const reason = await functionErrorText(error, "unknown error");
    throw new Error(`Couldn't complete ${PROVIDER_NAMES[provider]} sign-in: ${reason}`);
  }
  return data as ExchangeReply;
}

async function signedInUserId(): Promise<string | null> {
  const { data } = await BackendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

/**
 * Runs one authorisation and answers the new connection. Fails with `OAuthCancelledError`
 * when the user declined, `OAuthTimeoutError` after five minutes without an answer, or an
 * error naming the step that failed. The connection belongs to the user who started it:
 * once another user (or nobody) is signed in, the code is never exchanged, since the
 * exchange would store the account under that other session
 * (`OAuthUserChangedError`).
 */
export async function authorize(provider: OAuthProvider): Promise<ExchangeReply> {
  if (!isDesktopShell()) throw new Error(DESKTOP_ONLY);
  const startedBy = await signedInUserId();
  const { redirect_uri, state } = await NativeBridge.startOauthFlow(provider);
  const pkce = provider === "outlook" ? await createPkcePair() : null;
  // Listening starts before the consent page can exist, so no redirect is missed; every
  // way out below stops it, so a failed start leaves no listener and no late time-out.
  const callback = awaitCallback(provider, state);
  let code: string;
  try {
    const url = await consentUrl(provider, { redirect_uri, state, ...(pkce ? { code_challenge: pkce.challenge } : {}) });
    await openWebLink(url);
    code = codeOf(provider, await callback.arrived);
  } finally {
    callback.stop();
  }
  if (!startedBy || (await signedInUserId()) !== startedBy) throw new OAuthUserChangedError();
  const reply = await exchange(provider, { code, redirect_uri, ...(pkce ? { code_verifier: pkce.verifier } : {}) });
  const source = CONTACT_SOURCES[provider];
  if (source) {
    BackendClient.functions.invoke("email-contacts-sync", { body: { provider: source } }).catch(() => {});
  }
  return reply;
}
