import { create } from "zustand";

export interface GateTrigger {
  trigger: number;
  bump: () => void;
}

/**
 * A counter a gate watches: pages that change what the gate checks bump it, and the gate
 * checks again.
 */
export function createGateTrigger() {
  return create<GateTrigger>((set) => ({
    trigger: 0,
    bump: () => set((state) => ({ trigger: state.trigger + 1 })),
  }));
}
