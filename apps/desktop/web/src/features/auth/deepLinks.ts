import { BACKEND_CODE_VERIFIER_KEY, loadBackendClient } from "../../backend/lazyClient";
import { errorMessage } from "../../backend/errors";
import { safeNextPath } from "../../lib/safeNextPath";
import { readStored, removeStored, writeStored } from "../../lib/storage";
import { OAUTH_NEXT_KEY, useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { HELD_AUTH_LINK_PATH, useHeldAuthLink } from "./heldAuthLink";

export type Navigate = (path: string) => void;

/**
 * What became of each authorisation code this page received, once known: a repeated
 * delivery (the same link as a launch URL and as an event, or twice from the browser)
 * lands where the first one did and never exchanges the code again.
 */
const codeOutcomes = new Map<string, Promise<"held" | "acted">>();

async function hasSession(): Promise<boolean> {
  try {
    const { data } = await (await loadBackendClient()).auth.getSession();
    return data.session != null;
  } catch {
    return false;
  }
}

/** The return of a sign-in through the system browser, or of a mailed link (reset, confirmation). */
async function routeAuthCallback(url: URL, navigate: Navigate): Promise<void> {
  // The link's own target wins: a target stored by an earlier sign-in that never came back
  // must not send a later link (a password reset, say) elsewhere. Used up either way.
  const stored = readStored(OAUTH_NEXT_KEY);
  removeStored(OAUTH_NEXT_KEY);
  const target = safeNextPath(url.searchParams.get("next") ?? stored);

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
  const earlier = codeOutcomes.get(code);
  if (earlier) {
    navigate((await earlier) === "held" ? HELD_AUTH_LINK_PATH : target);
    return;
  }
  // Recorded before the first await, so that a second delivery arriving meanwhile waits.
  const outcome = actOnCode(code, target, navigate);
  codeOutcomes.set(code, outcome);
  await outcome;
}

/**
 * A code only says whose sign-in it is once exchanged, and the exchange replaces the
 * session. With someone signed in it therefore waits for them to sign out: the link's page
 * (a new password, above all) must never open with another account's session.
 */
async function actOnCode(code: string, target: string, navigate: Navigate): Promise<"held" | "acted"> {
  if (await hasSession()) {
    useHeldAuthLink.getState().hold({ code, target });
    navigate(HELD_AUTH_LINK_PATH);
    return "held";
  }
  navigate(await exchangeAuthCode(code, target));
  return "acted";
}

/** Turns a link's code into a session; answers the page to open: the link's target, or "/sign-in" on failure. */
async function exchangeAuthCode(code: string, target: string): Promise<string> {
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
    if (await hasSession()) return target;
    console.error("deep-link: auth callback exchange failed", exchangeError);
    Toasts.error("Couldn't finish sign-in", errorMessage(exchangeError));
    return "/sign-in";
  }
  if (!session) {
    console.error("deep-link: auth callback returned no session");
    Toasts.error("Couldn't finish sign-in", "No session was returned — try again.");
    return "/sign-in";
  }
  return target;
}

/**
 * The user's answer to a held link: sign out (asked first where a recording would end, as
 * the sign-out button does), then act on the link as if it had arrived signed out. Nothing
 * happens when the user chooses to stay signed in.
 */
export async function signOutAndFollowHeldLink(navigate: Navigate): Promise<void> {
  // Signing out also forgets the proof this device keeps of a sign-in it started (the
  // reset or sign-in the link completes); the link's exchange needs it afterwards.
  const verifier = readStored(BACKEND_CODE_VERIFIER_KEY);
  if (!(await useAuthStore.getState().signOut({ ask: true }))) return;
  if (verifier !== null) writeStored(BACKEND_CODE_VERIFIER_KEY, verifier);
  const held = useHeldAuthLink.getState();
  const link = held.startFollowing();
  if (!link) return;
  // The link stays held, as being followed, until its page goes (see there).
  navigate(await exchangeAuthCode(link.code, link.target));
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
