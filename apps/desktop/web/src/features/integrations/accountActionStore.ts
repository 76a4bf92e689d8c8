// What the connected-account cards start outlives the cards: a sign-in through the system
// browser can take minutes, and the user may collapse the row or leave the page meanwhile.
// The running action, the status re-read it asks for and the e-mail learning offer it opens
// are kept here, so a card shown again knows that its sign-in still runs (and keeps Connect
// disabled), re-reads its status when the action ends, and the offer is shown once the
// account list is on screen again. A change of user forgets all of it.
// Every connect of an account runs here, whichever button asked (a card, the e-mail
// learning panel, the composer, onboarding, the meeting's CRM panel): one authorisation per
// account at a time, which a second asker joins instead of opening another consent page.
import { create } from "zustand";
import { answerGuard, type StillCurrent } from "../../lib/lateAnswers";
import { authorize, type ExchangeReply, type OAuthProvider } from "./oauthFlow";
import type { MailProvider } from "./scopes";

export type AccountCardId = MailProvider | "hubspot";

/** What `connect` fails with while the account's other action (a disconnect, a re-sync) runs. */
export const ACCOUNT_BUSY = "Another action on this account is still running. Try again in a moment.";

interface AccountActionState {
  /** The action running on each account ("connect", "disconnect", "resync"). */
  running: Partial<Record<OAuthProvider, string>>;
  /** Bumped when an action of the card ends: the card reads its status again. */
  finished: Partial<Record<OAuthProvider, number>>;
  /** The mail provider whose e-mail learning offer waits to be shown. */
  offer: MailProvider | null;
  /**
   * Runs `action` for the card unless one already runs there; `run` gets a token that holds
   * while the signed-in user stays the same.
   */
  start: (card: AccountCardId, action: string, run: (current: StillCurrent) => Promise<void>) => void;
  /**
   * Authorises the account and answers its connection; while one authorisation of the
   * account runs, a second ask answers that one's outcome.
   */
  connect: (provider: OAuthProvider) => Promise<ExchangeReply>;
  setOffer: (provider: MailProvider | null) => void;
  reset: () => void;
}

const answers = answerGuard();
/** The authorisation running for each account. */
const connecting = new Map<OAuthProvider, Promise<ExchangeReply>>();

export const useAccountActionStore = create<AccountActionState>((set, get) => ({
  running: {},
  finished: {},
  offer: null,

  start: (card, action, run) => {
    if (get().running[card]) return;
    const current = answers.owner();
    set((state) => ({ running: { ...state.running, [card]: action } }));
    void run(current)
      .catch((error: unknown) => console.error(`account ${action} failed`, error))
      .finally(() => {
        if (!current()) return;
        set((state) => {
          const running = { ...state.running };
          delete running[card];
          return { running, finished: { ...state.finished, [card]: (state.finished[card] ?? 0) + 1 } };
        });
      });
  },

  connect: (provider) => {
    const joined = connecting.get(provider);
    if (joined) return joined;
    const other = get().running[provider];
    if (other && other !== "connect") return Promise.reject(new Error(ACCOUNT_BUSY));
    // A card's own connect holds the account already (through `start`), and ends it there.
    const holdsAccount = !other;
    const current = answers.owner();
    if (holdsAccount) set((state) => ({ running: { ...state.running, [provider]: "connect" } }));
    const flow = authorize(provider);
    connecting.set(provider, flow);
    const done = () => {
      if (connecting.get(provider) === flow) connecting.delete(provider);
      if (!holdsAccount || !current()) return;
      set((state) => {
        const running = { ...state.running };
        delete running[provider];
        return { running, finished: { ...state.finished, [provider]: (state.finished[provider] ?? 0) + 1 } };
      });
    };
    flow.then(done, done);
    return flow;
  },

  setOffer: (offer) => set({ offer }),

  reset: () => {
    answers.reset();
    connecting.clear();
    set({ running: {}, finished: {}, offer: null });
  },
}));
