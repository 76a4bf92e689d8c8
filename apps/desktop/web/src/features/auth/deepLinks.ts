import { loadBackendClient } from "../../backend/lazyClient";
import { errorMessage } from "../../backend/errors";
import { safeNextPath } from "../../lib/safeNextPath";
import { readStored, removeStored } from "../../lib/storage";
import { OAUTH_NEXT_KEY } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";

export type Navigate = (path: string) => void;

/** Authorisation codes already exchanged in this page: a repeated delivery is harmless. */
const consumedCodes = new Set<string>();

async function hasSession(): Promise<boolean> {
  try {
    const { data } = await (await loadBackendClient()).auth.getSession();
    return data.session != null;
  } catch {
    return false;
  }
}

/** The return of the user's own OAuth sign-in through the system browser. */
async function routeAuthCallback(url: URL, navigate: Navigate): Promise<void> {
  const stored = readStored(OAUTH_NEXT_KEY);
  removeStored(OAUTH_NEXT_KEY);
  const target = safeNextPath(stored ?? url.searchParams.get("next"));

  const error = url.searchParams.get("error_description") || url.searchParams.get("error");
  if (error) {
    console.warn("deep-link: auth callback returned an error", error);
    Toasts.error("Sign-in didn't complete", error);
    navigate("/sign-in");
    return;
  }

  const code = url.searchParams.get("code");
  if (!code) {
    navigate(target);
    return;
  }
  // Marked before the first await: the same link can arrive twice at once (as a launch URL
  // and as an event), and only one delivery may exchange the code.
  if (consumedCodes.has(code)) {
    navigate(target);
    return;
  }
  consumedCodes.add(code);
  if (await hasSession()) {
    navigate(target);
    return;
  }

  let exchangeError: unknown = null;
  let session: unknown = null;
  try {
    const { data, error: failed } = await (await loadBackendClient()).auth.exchangeCodeForSession(code);
    exchangeError = failed;
    session = data?.session ?? null;
  } catch (thrown) {
    exchangeError = thrown ?? new Error("unknown error");
  }

  if (exchangeError) {
    // Another delivery of the same link may have signed the user in meanwhile.
    if (await hasSession()) {
      navigate(target);
      return;
    }
    console.error("deep-link: auth callback exchange failed", exchangeError);
    Toasts.error("Couldn't finish sign-in", errorMessage(exchangeError));
    navigate("/sign-in");
    return;
  }
  if (!session) {
    console.error("deep-link: auth callback returned no session");
    Toasts.error("Couldn't finish sign-in", "No session was returned — try again.");
    navigate("/sign-in");
    return;
  }
  navigate(target);
}

/** Routes one URL of the "velmor" scheme to the page it names. Never throws. */
export async function routeDeepLink(rawUrl: string, navigate: Navigate): Promise<void> {
  try {
    await routeParsed(rawUrl, navigate);
  } catch (error) {
    console.error("deep-link: failed to route", rawUrl, error);
  }
}

async function routeParsed(rawUrl: string, navigate: Navigate): Promise<void> {
  let url: URL;
  try {
    url = new URL(rawUrl);
  } catch {
    console.warn("deep-link: ignoring unparseable URL", rawUrl);
    return;
  }
  if (url.protocol !== "velmor:") {
    console.warn("deep-link: ignoring non-velmor protocol", url.protocol);
    return;
  }
  const path = url.pathname.replace(/^\/+/, "");
  const host = url.host || url.hostname;
  switch (host) {
    case "share":
      if (path) navigate(`/shared/${path}`);
      return;
    case "invite":
      navigate(path ? `/invite/${path}` : "/invite");
      return;
    case "poll":
      navigate(path ? `/polls/${path}` : "/notifications");
      return;
    case "auth":
      await routeAuthCallback(url, navigate);
      return;
    default:
      console.warn("deep-link: unknown host", host, "from", rawUrl);
      navigate("/");
  }
}
