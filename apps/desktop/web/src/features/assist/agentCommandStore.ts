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

interface AgentCommandValues {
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
  propose: (text: string, meetingId?: string | null) => Promise<void>;
  hydrate: (
    text: string,
    proposal: { summary: string; intents: ReviewIntent[] },
    meetingId?: string | null,
  ) => "draft" | "review";
  confirm: () => Promise<void>;
  undo: (writeId: string) => Promise<void>;
  setOpen: (open: boolean) => void;
  reset: () => void;
}

const INITIAL: AgentCommandValues = {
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
  // Every reset starts a new review; work that finishes after one belongs to an abandoned
  // review and must not touch the new one.
  let review = 0;
  const restart = (values: Partial<AgentCommandValues> = {}) => {
    review += 1;
    set({ ...INITIAL, ...values });
    return review;
  };

  return {
    ...INITIAL,

    reset: () => void restart(),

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
        if (mine !== review) return;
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
        if (mine !== review) return;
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
      const mine = review;
      set({ phase: "dispatching" });
      try {
        const reply = await dispatchActions({ intents: toRun, confirmExternal: true, meetingId });
        if (mine !== review) return;
        set({ phase: "results", results: reply.results, undoWindowMs: reply.undoWindowMs });
        const applied = reply.results.filter((result) => result.status === "applied").length;
        if (applied >= 1) Toasts.success(`Done — ${applied} action${applied > 1 ? "s" : ""} ran`);
      } catch (error) {
        if (mine !== review) return;
        set({ phase: "review" });
        Toasts.error("Couldn't run those actions", errorMessage(error));
      }
    },

    undo: async (writeId) => {
      if (get().undoing !== null) return;
      const mine = review;
      set({ undoing: writeId });
      try {
        const undone = await undoIntegrationWrite(writeId);
        if (mine !== review) return;
        if (undone) {
          set((state) => ({ undone: state.undone.includes(writeId) ? state.undone : [...state.undone, writeId] }));
          Toasts.success("Undone");
        } else {
          Toasts.error("Couldn't undo", "It may be past its undo window.");
        }
      } catch (error) {
        if (mine === review) Toasts.error("Couldn't undo", errorMessage(error));
      } finally {
        if (mine === review) set({ undoing: null });
      }
    },
  };
});
