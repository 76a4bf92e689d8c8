import { BACKEND_CODE_VERIFIER_KEY, loadBackendClient } from "../../backend/lazyClient";
import { errorMessage } from "../../backend/errors";
import { safeNextPath } from "../../lib/safeNextPath";
import { readStored, removeStored, writeStored } from "../../lib/storage";
import { OAUTH_NEXT_KEY, useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import {
  deviceHoldsProofFor,
  HELD_AUTH_LINK_PATH,
  heldLinkAnswered,
  isResetLink,
  useHeldAuthLink,
  type HeldAuthLink,
  type HeldLinkAnswer,
} from "./heldAuthLink";

export type Navigate = (path: string) => void;

/** What became of a link's code: exchanged at once, held for the user's answer, or set aside. */
type CodeOutcome = "held" | "acted" | "set aside";

/**
 * What became of each authorisation code this page received, once known: a repeated
 * delivery (the same link as a launch URL and as an event, or twice from the browser)
 * lands where the first one did and never exchanges the code again.
 */
const codeOutcomes = new Map<string, Promise<CodeOutcome>>();

/** Why each held link the user let go is not used: said again when it arrives again. */
const declinedCodes = new Map<string, string>();

/**
 * Links with a code are acted on one at a time, each after the answer to the link held
 * before it (null: none was held): a link that arrives while the user is asked about
 * another waits, and never takes that one's place.
 */
let linkTurns: Promise<HeldLinkAnswer | null> = Promise.resolve(null);
/** How many held links were answered so far: tells a link that waited from one that came after. */
let answersGiven = 0;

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
    landAgain(code, await earlier, target, navigate);
    return;
  }
  // Recorded before the first await, so that a second delivery arriving meanwhile waits.
  const outcome = takeTurn({ code, target, email: url.searchParams.get("email") }, navigate);
  codeOutcomes.set(code, outcome);
  await outcome;
}

/** A link delivered again lands where it did the first time, or says why it is not used. */
function landAgain(code: string, outcome: CodeOutcome, target: string, navigate: Navigate): void {
  if (outcome === "acted") return navigate(target);
  if (outcome === "set aside") return;
  const { link, following } = useHeldAuthLink.getState();
  if (link?.code === code && !following) return navigate(HELD_AUTH_LINK_PATH);
  const declined = declinedCodes.get(code);
  if (declined) Toasts.info("Link not used", declined);
  else navigate(target);
}

/**
 * Acts on the link once the links before it were: after a held link the user followed (the
 * session changed under it), a link that waited for that answer is set aside and said so;
 * it can be opened again.
 */
function takeTurn(link: HeldAuthLink, navigate: Navigate): Promise<CodeOutcome> {
  const answersBefore = answersGiven;
  // The question this link waits for is put in front of the user (they may have left it).
  const { link: asked, following, lettingGo } = useHeldAuthLink.getState();
  if (asked && !following && !lettingGo) navigate(HELD_AUTH_LINK_PATH);
  const outcome = linkTurns.then((previousAnswer): Promise<CodeOutcome> | CodeOutcome => {
    if (previousAnswer !== "followed" || answersGiven === answersBefore) return actOnCode(link, navigate);
    codeOutcomes.delete(link.code);
    Toasts.info("Another link wasn't opened", "It arrived while you were answering about an earlier link. Open it again if you still need it.");
    return "set aside";
  });
  linkTurns = outcome
    .then(async (result): Promise<HeldLinkAnswer | null> => {
      if (result === "set aside") return "followed";
      if (result !== "held") return null;
      const answer = await heldLinkAnswered();
      answersGiven += 1;
      if (answer === "declined") declinedCodes.set(link.code, whyNotUsed(link));
      return answer;
    })
    .catch(() => null);
  return outcome;
}

function whyNotUsed(link: HeldAuthLink): string {
  return deviceHoldsProofFor(link)
    ? "You chose to stay signed in, so this link isn't opened. Sign out first to use it."
    : "This link can't be used on this device. Request a new one.";
}

/**
 * A code only says whose sign-in it is once exchanged, and the exchange replaces the
 * session. With someone signed in it therefore waits for them to sign out: the link's page
 * (a new password, above all) must never open with another account's session.
 */
async function actOnCode(link: HeldAuthLink, navigate: Navigate): Promise<CodeOutcome> {
  if (await hasSession()) {
    useHeldAuthLink.getState().hold(link);
    navigate(HELD_AUTH_LINK_PATH);
    return "held";
  }
  navigate(await exchangeAuthCode(link.code, link.target));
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
 * happens when the user chooses to stay signed in. A link whose proof this device no
 * longer holds could only fail after the sign-out: nobody is signed out for it
 * ("no proof", and the page says so).
 */
export async function signOutAndFollowHeldLink(navigate: Navigate): Promise<"no proof" | undefined> {
  const held = useHeldAuthLink.getState().link;
  if (!held) return undefined;
  if (!deviceHoldsProofFor(held)) return "no proof";
  // Signing out also forgets the proof this device keeps of a sign-in it started (the
  // reset or sign-in the link completes); the link's exchange needs it afterwards, and
  // uses it up.
  const verifier = readStored(BACKEND_CODE_VERIFIER_KEY);
  if (!(await useAuthStore.getState().signOut({ ask: true }))) return undefined;
  if (verifier !== null) writeStored(BACKEND_CODE_VERIFIER_KEY, verifier);
  const link = useHeldAuthLink.getState().startFollowing();
  if (!link) return undefined;
  // The link stays held, as being followed, until its page goes (see there).
  navigate(await exchangeAuthCode(link.code, link.target));
  return undefined;
}

/**
 * The held link cannot be used here: the user signs out (asked first, as the sign-out
 * button does) to ask for a new one, a reset on the "Forgot password?" page (with the
 * link's address when it names one), a sign-in on the sign-in page. The link is let go.
 */
export async function signOutForANewLink(navigate: Navigate): Promise<void> {
  const link = useHeldAuthLink.getState().link;
  if (!link) return;
  if (useAuthStore.getState().user && !(await useAuthStore.getState().signOut({ ask: true }))) return;
  // The link goes with its page (see there): dropped before the page has left, it would
  // send the user home in place of the new link's page.
  useHeldAuthLink.getState().letGo();
  if (!isResetLink(link)) navigate("/sign-in");
  else navigate(link.email ? `/forgot-password?email=${encodeURIComponent(link.email)}` : "/forgot-password");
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
