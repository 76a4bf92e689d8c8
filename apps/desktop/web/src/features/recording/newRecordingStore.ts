// How any page asks for a new recording: `open` shows the launcher's dialog, `quickStart`
// starts at once (the launcher acts on each new nonce exactly once, and only on the page it
// was asked on: a request no launcher took there is dropped).
import { create } from "zustand";
import { currentPageVisit } from "../../lib/pageVisits";

interface NewRecordingState {
  isOpen: boolean;
  defaultTitle: string | null;
  quickStartNonce: number;
  /** The page visit the latest quick start was asked on. */
  quickStartVisit: number;
  open: (title?: string | null) => void;
  quickStart: (title?: string | null) => void;
  close: () => void;
}

export const useNewRecordingStore = create<NewRecordingState>((set) => ({
  isOpen: false,
  defaultTitle: null,
  quickStartNonce: 0,
  quickStartVisit: 0,
  open: (title = null) => set({ isOpen: true, defaultTitle: title }),
  quickStart: (title = null) =>
    set((state) => ({ defaultTitle: title, quickStartNonce: state.quickStartNonce + 1, quickStartVisit: currentPageVisit() })),
  close: () => set({ isOpen: false, defaultTitle: null }),
}));
