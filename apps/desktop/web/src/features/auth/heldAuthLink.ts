import { create } from "zustand";
import { BACKEND_CODE_VERIFIER_KEY } from "../../backend/lazyClient";
import { readStored } from "../../lib/storage";

/** Where a sign-in link that arrived while someone is signed in waits for the user's answer. */
export const HELD_AUTH_LINK_PATH = "/auth/link";

/** A sign-in link (OAuth return, password reset, address confirmation) not yet acted on. */
export interface HeldAuthLink {
  code: string;
  /** Where the link leads once its code became a session. */
  target: string;
  /** The address the link names, when it names one (a new link is asked for it). */
  email: string | null;
}

interface HeldAuthLinkState {
  link: HeldAuthLink | null;
  /** Its code is being exchanged now (the page may be mounted again meanwhile). */
  following: boolean;
  /** It is let go unused while its page leaves for the page of a new link. */
  lettingGo: boolean;
  hold: (link: HeldAuthLink) => void;
  /** The held link, given once: whoever gets it is the only one to exchange its code. */
  startFollowing: () => HeldAuthLink | null;
  letGo: () => void;
  drop: () => void;
}

/**
 * A link's code says nothing of the account it signs in until it is exchanged, and the
 * exchange replaces the session: while someone is signed in the link waits here until
 * they sign out (or keep their session and drop it).
 */
export const useHeldAuthLink = create<HeldAuthLinkState>((set, get) => ({
  link: null,
  following: false,
  lettingGo: false,
  hold: (link) => set({ link, following: false, lettingGo: false }),
  startFollowing: () => {
    const { link, following } = get();
    if (!link || following) return null;
    set({ following: true });
    return link;
  },
  letGo: () => set({ lettingGo: true }),
  drop: () => set({ link: null, following: false, lettingGo: false }),
}));

/** How the held link was answered: followed (its code is being exchanged), or let go. */
export type HeldLinkAnswer = "followed" | "declined";

/** Resolves once the link held now is answered (at once when none is held). */
export function heldLinkAnswered(): Promise<HeldLinkAnswer> {
  const answerOf = (state: HeldAuthLinkState): HeldLinkAnswer | null =>
    state.following ? "followed" : state.link === null || state.lettingGo ? "declined" : null;
  return new Promise((resolve) => {
    const now = answerOf(useHeldAuthLink.getState());
    if (now) return resolve(now);
    const stop = useHeldAuthLink.subscribe((state) => {
      const answer = answerOf(state);
      if (!answer) return;
      stop();
      resolve(answer);
    });
  });
}

export const isResetLink = (link: HeldAuthLink): boolean => link.target.split(/[?#]/)[0] === "/reset-password";

/**
 * Whether this device still holds the proof a link's code is exchanged with: the verifier
 * the backend client keeps from the start of the sign-in or reset until a session is saved
 * (any sign-in, second step or token refresh removes it). A reset's verifier is marked as
 * one; a proof of the other kind belongs to another link.
 */
export function deviceHoldsProofFor(link: HeldAuthLink): boolean {
  const stored = readStored(BACKEND_CODE_VERIFIER_KEY);
  if (!stored) return false;
  let verifier: unknown = stored;
  try {
    verifier = JSON.parse(stored);
  } catch {
    // The client also reads a value that is not JSON as it stands.
  }
  if (typeof verifier !== "string" || !verifier) return false;
  return verifier.endsWith("/recovery") === isResetLink(link);
}
