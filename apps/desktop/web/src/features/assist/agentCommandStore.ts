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
 * answer that proposed it, and its results arrive there.
 */
export interface EarlierReview {
  phase: "dispatching" | "results";
  results: ActionResult[];
}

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

  return {
    ...INITIAL,
    earlier: {},

    reset: () => void restart(),

    clear: () => {
      generation += 1;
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
      const mine = get().reviewId;
      const session = generation;
      set({ phase: "dispatching" });
      try {
        const reply = await dispatchActions({ intents: toRun, confirmExternal: true, meetingId });
        if (session !== generation || !settle(mine, reply.results, reply.undoWindowMs)) return;
        const applied = reply.results.filter((result) => result.status === "applied").length;
        if (applied >= 1) Toasts.success(`Done — ${applied} action${applied > 1 ? "s" : ""} ran`);
      } catch (error) {
        if (session !== generation) return;
        // The current review is offered again; an earlier one has no review left to offer.
        if (get().reviewId === mine) set({ phase: "review" });
        else set((state) => ({ earlier: Object.fromEntries(Object.entries(state.earlier).filter(([id]) => Number(id) !== mine)) }));
        Toasts.error("Couldn't run those actions", errorMessage(error));
      }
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
