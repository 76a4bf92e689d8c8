// What the connected-account cards start outlives the cards: a sign-in through the system
// browser can take minutes, and the user may collapse the row or leave the page meanwhile.
// The running action, the status re-read it asks for and the e-mail learning offer it opens
// are kept here, so a card shown again knows that its sign-in still runs (and keeps Connect
// disabled), re-reads its status when the action ends, and the offer is shown once the
// account list is on screen again. A change of user forgets all of it.
import { create } from "zustand";
import { answerGuard, type StillCurrent } from "../../lib/lateAnswers";
import type { MailProvider } from "./scopes";

export type AccountCardId = MailProvider | "hubspot";

interface AccountActionState {
  /** The action running on each card ("connect", "disconnect", "resync"). */
  running: Partial<Record<AccountCardId, string>>;
  /** Bumped when an action of the card ends: the card reads its status again. */
  finished: Partial<Record<AccountCardId, number>>;
  /** The mail provider whose e-mail learning offer waits to be shown. */
  offer: MailProvider | null;
  /**
   * Runs `action` for the card unless one already runs there; `run` gets a token that holds
   * while the signed-in user stays the same.
   */
  start: (card: AccountCardId, action: string, run: (current: StillCurrent) => Promise<void>) => void;
  setOffer: (provider: MailProvider | null) => void;
  reset: () => void;
}

const answers = answerGuard();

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

  setOffer: (offer) => set({ offer }),

  reset: () => {
    answers.reset();
    set({ running: {}, finished: {}, offer: null });
  },
}));
