// The running tour of this window: which one, which step, and for whom its seen-mark is written.
import { create } from "zustand";
import { markTourSeen } from "./seenMarks";
import type { TourId } from "./tourSteps";

export interface TourState {
  activeTour: TourId | null;
  stepIndex: number;
  /** The user the tour was started for; kept after the end. */
  userId: string | null;
  /** Starts (or restarts) a tour from its first step. */
  start: (tour: TourId, userId: string | null) => void;
  next: () => void;
  back: () => void;
  /** Ends the running tour; with `markSeen` it will not start by itself again for its user. */
  end: (markSeen: boolean) => void;
}

export const useTourStore = create<TourState>((set, get) => ({
  activeTour: null,
  stepIndex: 0,
  userId: null,
  start: (tour, userId) => set({ activeTour: tour, userId, stepIndex: 0 }),
  next: () => set((state) => ({ stepIndex: state.stepIndex + 1 })),
  back: () => set((state) => ({ stepIndex: Math.max(0, state.stepIndex - 1) })),
  end: (markSeen) => {
    const { activeTour, userId } = get();
    if (markSeen && activeTour) markTourSeen(activeTour, userId);
    set({ activeTour: null, stepIndex: 0 });
  },
}));
