// TEMPORARY: a minimal stand-in for the recording area while it is being built elsewhere;
// replaced by the real area when it lands.
import { create } from "zustand";

export const useNewRecordingStore = create<{
  isOpen: boolean;
  defaultTitle: string | null;
  quickStartNonce: number;
  open: (title?: string | null) => void;
  quickStart: (title?: string | null) => void;
  close: () => void;
}>((set) => ({
  isOpen: false,
  defaultTitle: null,
  quickStartNonce: 0,
  open: (title = null) => set({ isOpen: true, defaultTitle: title }),
  quickStart: (title = null) => set((state) => ({ defaultTitle: title, quickStartNonce: state.quickStartNonce + 1 })),
  close: () => set({ isOpen: false, defaultTitle: null }),
}));
