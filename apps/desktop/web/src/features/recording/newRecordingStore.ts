// How any page asks for a new recording: `open` shows the launcher's dialog, `quickStart`
// starts at once (the launcher acts on each new nonce exactly once, on the page it was asked
// on: where no launcher is mounted it is dropped).
import { create } from "zustand";
import { dropQuickStartWithoutLauncher } from "./launcher/launcherRules";

interface NewRecordingState {
  isOpen: boolean;
  defaultTitle: string | null;
  quickStartNonce: number;
  open: (title?: string | null) => void;
  quickStart: (title?: string | null) => void;
  close: () => void;
}

export const useNewRecordingStore = create<NewRecordingState>((set, get) => ({
  isOpen: false,
  defaultTitle: null,
  quickStartNonce: 0,
  open: (title = null) => set({ isOpen: true, defaultTitle: title }),
  quickStart: (title = null) => {
    set((state) => ({ defaultTitle: title, quickStartNonce: state.quickStartNonce + 1 }));
    dropQuickStartWithoutLauncher(get().quickStartNonce);
  },
  close: () => set({ isOpen: false, defaultTitle: null }),
}));
