import { create } from "zustand";

/** Where a sign-in link that arrived while someone is signed in waits for the user's answer. */
export const HELD_AUTH_LINK_PATH = "/auth/link";

/** A sign-in link (OAuth return, password reset, address confirmation) not yet acted on. */
export interface HeldAuthLink {
  code: string;
  /** Where the link leads once its code became a session. */
  target: string;
}

interface HeldAuthLinkState {
  link: HeldAuthLink | null;
  /** Its code is being exchanged now (the page may be mounted again meanwhile). */
  following: boolean;
  hold: (link: HeldAuthLink) => void;
  /** The held link, given once: whoever gets it is the only one to exchange its code. */
  startFollowing: () => HeldAuthLink | null;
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
  hold: (link) => set({ link, following: false }),
  startFollowing: () => {
    const { link, following } = get();
    if (!link || following) return null;
    set({ following: true });
    return link;
  },
  drop: () => set({ link: null, following: false }),
}));
