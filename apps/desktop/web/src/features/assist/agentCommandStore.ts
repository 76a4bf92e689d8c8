// Agent actions: intents proposed by an answer or a typed command are reviewed, run only on
// confirmation, and each applied write can be undone while the backend allows it.
import { create } from "zustand";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import {
  commandToIntents,
  dispatchActions,
  undoIntegrationWrite,
  type ActionResult,
} from "./agentFunctions";
import type { LooseIntent } from "./describeIntent";
import { openDraftFromIntents } from "./openDraftFromIntents";
import type { ActionIntent } from "./schemas";

export type AgentPhase = "proposing" | "review" | "dispatching" | "results";

/** A validated intent from a stream, or an unchecked one from a typed command. */
export type ReviewIntent = ActionIntent | LooseIntent;

/**
 * A review that a newer one replaced while it ran or showed its results: it stays under the
 * answer that proposed it, and its results arrive there. A dispatch that failed there keeps
 * its intents and the reason, to be tried again.
 */
export type EarlierReview =
  | { phase: "dispatching" | "results"; results: ActionResult[] }
  | { phase: "failed"; results: ActionResult[]; intents: ReviewIntent[]; error: string };

interface AgentCommandValues {
  /** Which review this is: an answer holds the id of its own (its question may be asked twice). */
  reviewId: number;
  open: boolean;
  phase: AgentPhase;
  command: string;
  meetingId: string | null;
  summary: string;
  clarification: string | null;
  intents: ReviewIntent[];
  results: ActionResult[];
  undoWindowMs: number;
  undone: string[];
  undoing: string | null;
}

interface AgentCommandState extends AgentCommandValues {
  /** Earlier reviews by id, kept until the user changes. */
  earlier: Record<number, EarlierReview>;
  propose: (text: string, meetingId?: string | null) => Promise<void>;
  hydrate: (
    text: string,
    proposal: { summary: string; intents: ReviewIntent[] },
    meetingId?: string | null,
  ) => "draft" | "review";
  confirm: () => Promise<void>;
  /** Runs again the intents of an earlier review whose dispatch failed. */
  retryEarlier: (reviewId: number) => Promise<void>;
  undo: (writeId: string) => Promise<void>;
  setOpen: (open: boolean) => void;
  /** Ends the current review; earlier ones keep their place under their answers. */
  reset: () => void;
  /** Forgets every review and voids the work still running (a change of user). */
  clear: () => void;
}

const INITIAL: AgentCommandValues = {
  reviewId: 0,
  open: false,
  phase: "proposing",
  command: "",
  meetingId: null,
  summary: "",
  clarification: null,
  intents: [],
  results: [],
  undoWindowMs: 0,
  undone: [],
  undoing: null,
};

const isDraft = (intent: { kind: string }) => intent.kind === "draft_email";
const onlyDrafts = (intents: readonly { kind: string }[]) => intents.length > 0 && intents.every(isDraft);

export const useAgentCommandStore = create<AgentCommandState>((set, get) => {
  // Every restart starts a new review. A review that runs or shows results when the next one
  // starts moves to `earlier`, where its dispatch still lands; the undone writes are kept
  // across reviews (write ids are unique). Only `clear` voids the work still running.
  let review = 0;
  let generation = 0;
  /** What each dispatch of a review runs (intents and meeting), for another try after a failure. */
  const dispatched = new Map<number, { intents: ReviewIntent[]; meetingId: string | null }>();
  const restart = (values: Partial<AgentCommandValues> = {}) => {
    const { phase, reviewId, results, earlier, undone, undoing } = get();
    const kept = phase === "dispatching" || phase === "results" ? { ...earlier, [reviewId]: { phase, results } } : earlier;
    review += 1;
    set({ ...INITIAL, ...values, reviewId: review, earlier: kept, undone, undoing });
    return review;
  };
  /** Puts a dispatch's answer on its own review, current or earlier; false when it is gone. */
  const settle = (id: number, results: ActionResult[], undoWindowMs: number): boolean => {
    if (get().reviewId === id) {
      set({ phase: "results", results, undoWindowMs });
      return true;
    }
    if (!get().earlier[id]) return false;
    set((state) => ({ earlier: { ...state.earlier, [id]: { phase: "results", results } } }));
    return true;
  };
  const setEarlier = (id: number, entry: EarlierReview) => set((state) => ({ earlier: { ...state.earlier, [id]: entry } }));

  /** Runs a review's intents; the answer lands on that review wherever it is by then. */
  async function dispatch(id: number, intents: ReviewIntent[], meetingId: string | null): Promise<void> {
    const session = generation;
    dispatched.set(id, { intents, meetingId });
    try {
      const reply = await dispatchActions({ intents, confirmExternal: true, meetingId });
      if (session !== generation || !settle(id, reply.results, reply.undoWindowMs)) return;
      dispatched.delete(id);
      const applied = reply.results.filter((result) => result.status === "applied").length;
      if (applied >= 1) Toasts.success(`Done — ${applied} action${applied > 1 ? "s" : ""} ran`);
    } catch (error) {
      if (session !== generation) return;
      const reason = errorMessage(error);
      // The current review is offered again; an earlier one keeps its intents under its
      // answer with the reason, to be tried again there: nothing of it ran.
      if (get().reviewId === id) set({ phase: "review" });
      else if (get().earlier[id]) setEarlier(id, { phase: "failed", results: [], intents, error: reason });
      Toasts.error("Couldn't run those actions", reason);
    }
  }

  return {
    ...INITIAL,
    earlier: {},

    reset: () => void restart(),

    clear: () => {
      generation += 1;
      dispatched.clear();
      review += 1;
      set({ ...INITIAL, reviewId: review, earlier: {} });
    },

    setOpen: (open) => set({ open }),

    hydrate: (text, { summary, intents }, meetingId) => {
      if (onlyDrafts(intents)) {
        restart();
        openDraftFromIntents(intents, meetingId);
        return "draft";
      }
      restart({ command: text, meetingId: meetingId ?? null, phase: "review", summary, intents: [...intents] });
      return "review";
    },

    propose: async (text, meetingId) => {
      const command = text.trim();
      if (!command) return;
      const mine = restart({ open: true, phase: "proposing", command, meetingId: meetingId ?? null });
      try {
        const proposal = await commandToIntents(command, meetingId);
        if (mine !== get().reviewId) return;
        if (onlyDrafts(proposal.intents)) {
          restart();
          openDraftFromIntents(proposal.intents, meetingId);
          return;
        }
        set({
          phase: "review",
          summary: proposal.summary,
          clarification: proposal.clarification,
          intents: proposal.intents,
        });
      } catch (error) {
        if (mine !== get().reviewId) return;
        set({ open: false });
        Toasts.error("Couldn't read that command", errorMessage(error));
      }
    },

    confirm: async () => {
      const { phase, intents, meetingId } = get();
      if (phase !== "review" || intents.length === 0) return;
      const drafted = openDraftFromIntents(intents, meetingId);
      const toRun = intents.filter((intent) => !isDraft(intent));
      if (toRun.length === 0) {
        if (drafted) restart();
        return;
      }
      set({ phase: "dispatching" });
      await dispatch(get().reviewId, toRun, meetingId);
    },

    retryEarlier: async (id) => {
      const entry = get().earlier[id];
      const run = dispatched.get(id);
      if (entry?.phase !== "failed" || !run) return;
      setEarlier(id, { phase: "dispatching", results: [] });
      await dispatch(id, run.intents, run.meetingId);
    },

    undo: async (writeId) => {
      if (get().undoing !== null) return;
      const mine = generation;
      set({ undoing: writeId });
      try {
        const undone = await undoIntegrationWrite(writeId);
        if (mine !== generation) return;
        if (undone) {
          set((state) => ({ undone: state.undone.includes(writeId) ? state.undone : [...state.undone, writeId] }));
          Toasts.success("Undone");
        } else {
          Toasts.error("Couldn't undo", "It may be past its undo window.");
        }
      } catch (error) {
        if (mine === generation) Toasts.error("Couldn't undo", errorMessage(error));
      } finally {
        if (mine === generation) set({ undoing: null });
      }
    },
  };
});
