import { create } from "zustand";

interface BrainVersionState {
  version: number;
  bump: () => void;
}

/** Counts changes to the knowledge base made here; pages showing knowledge reload on each. */
export const BrainVersion = create<BrainVersionState>((set) => ({
  version: 0,
  bump: () => set((state) => ({ version: state.version + 1 })),
}));
