// The "Ask Velmor" conversation: one streamed answer at a time, its proposed actions
// handed to the agent review.
import { create } from "zustand";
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
}

interface AskDrawerState {
  open: boolean;
  messages: AskMessage[];
  busy: boolean;
  setOpen: (open: boolean) => void;
  openDrawer: () => void;
  send: (text: string) => void;
  sendAndOpen: (text: string) => void;
  clear: () => void;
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

  return {
    open: false,
    messages: [],
    busy: false,

    setOpen: (open) => set({ open }),
    openDrawer: () => set({ open: true }),

    send: (text) => {
      const question = text.trim();
      if (!question || get().busy) return;
      running?.abort();
      running = null;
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
          onDelta: (delta) => updateAnswer((message) => ({ text: message.text + delta })),
          onSources: (sources) => updateAnswer(() => ({ sources })),
          onActions: (actions) => {
            const last = get().messages.at(-1);
            if (!last || last.role !== "assistant" || !last.streaming) return;
            const outcome = useAgentCommandStore.getState().hydrate(question, actions);
            if (outcome === "review") updateAnswer(() => ({ actionsCommand: question }));
          },
          onDone: () => finish(),
          onError: (error) => finish(error.message),
        },
        { useAgent: true },
      );
    },

    sendAndOpen: (text) => {
      set({ open: true });
      get().send(text);
    },

    clear: () => {
      running?.abort();
      running = null;
      set({ messages: [], busy: false });
    },
  };
});
