// The "Ask Velmor" conversation: one streamed answer at a time, its proposed actions
// handed to the agent review.
import { useEffect } from "react";
import { create } from "zustand";
import { answerGuard } from "../../lib/lateAnswers";
import { useAgentCommandStore } from "./agentCommandStore";
import { askStream, type HistoryMessage, type StreamHandle } from "./askStream";
import type { MeetingSource } from "./schemas";

export interface AskMessage {
  role: "user" | "assistant";
  text: string;
  streaming?: boolean;
  error?: string;
  sources?: MeetingSource[];
  /** The question whose proposed actions are under review below this answer. */
  actionsCommand?: string;
  /** Which review is this answer's own (the same question may be asked twice). */
  actionsReview?: number;
}

interface AskDrawerState {
  open: boolean;
  messages: AskMessage[];
  busy: boolean;
  /** How many drawers are mounted where the user is: none, and a question asked would show later, elsewhere. */
  hosts: number;
  setOpen: (open: boolean) => void;
  openDrawer: () => void;
  send: (text: string) => void;
  sendAndOpen: (text: string) => void;
  clear: () => void;
  /** Back to a closed, empty drawer: the signed-in user changed. */
  reset: () => void;
}

/** Messages that finished well, as the conversation history a new question carries. */
export function historyOf(messages: readonly { role: "user" | "assistant"; text: string; streaming?: boolean; error?: string }[]): HistoryMessage[] {
  return messages
    .filter((message) => !message.streaming && !message.error)
    .map((message) => ({ role: message.role, content: message.text }));
}

export const useAskDrawerStore = create<AskDrawerState>((set, get) => {
  // The running request lives outside the state: only its abort matters.
  let running: StreamHandle | null = null;
  // Each question's answer is applied only while it is still the conversation's newest one.
  const answers = answerGuard();

  /** Changes the last message, but only while it is the answer still streaming. */
  const updateAnswer = (change: (message: AskMessage) => Partial<AskMessage>) =>
    set((state) => {
      const last = state.messages.at(-1);
      if (!last || last.role !== "assistant" || !last.streaming) return state;
      return { messages: [...state.messages.slice(0, -1), { ...last, ...change(last) }] };
    });

  const finish = (error?: string) => {
    updateAnswer(() => (error === undefined ? { streaming: false } : { streaming: false, error }));
    running = null;
    set({ busy: false });
  };

  const stop = () => {
    running?.abort();
    running = null;
    answers.reset();
  };

  return {
    open: false,
    messages: [],
    busy: false,
    hosts: 0,

    setOpen: (open) => set({ open }),
    openDrawer: () => set({ open: true }),

    send: (text) => {
      const question = text.trim();
      if (!question || get().busy) return;
      stop();
      const current = answers.latest();
      const agent = useAgentCommandStore.getState();
      if (agent.phase === "review") agent.reset();

      const history = historyOf(get().messages);
      set((state) => ({
        busy: true,
        messages: [...state.messages, { role: "user", text: question }, { role: "assistant", text: "", streaming: true }],
      }));
      running = askStream(
        question,
        history,
        {
          onDelta: (delta) => {
            if (current()) updateAnswer((message) => ({ text: message.text + delta }));
          },
          onSources: (sources) => {
            if (current()) updateAnswer(() => ({ sources }));
          },
          onActions: (actions) => {
            if (!current()) return;
            const last = get().messages.at(-1);
            if (!last || last.role !== "assistant" || !last.streaming) return;
            const outcome = useAgentCommandStore.getState().hydrate(question, actions);
            const reviewId = useAgentCommandStore.getState().reviewId;
            if (outcome === "review") updateAnswer(() => ({ actionsCommand: question, actionsReview: reviewId }));
          },
          onDone: () => {
            if (current()) finish();
          },
          onError: (error) => {
            if (current()) finish(error.message);
          },
        },
        { useAgent: true },
      );
    },

    sendAndOpen: (text) => {
      set({ open: true });
      get().send(text);
    },

    clear: () => {
      stop();
      set({ messages: [], busy: false });
    },

    reset: () => {
      stop();
      set({ open: false, messages: [], busy: false });
    },
  };
});

/** Counts the mounted drawer as a place where the conversation shows, while it is mounted. */
export function useAskDrawerHost(): void {
  useEffect(() => {
    useAskDrawerStore.setState((state) => ({ hosts: state.hosts + 1 }));
    return () => useAskDrawerStore.setState((state) => ({ hosts: state.hosts - 1 }));
  }, []);
}
