import { create } from "zustand";

export type UpdatePhase = "idle" | "downloading" | "installing";

interface UpdateProgressState {
  active: boolean;
  version: string | null;
  downloaded: number;
  /** Announced size; null when unknown or not positive. */
  total: number | null;
  phase: UpdatePhase;
  start: (version: string) => void;
  setTotal: (total: number | null | undefined) => void;
  addChunk: (length?: number | null) => void;
  setInstalling: () => void;
  reset: () => void;
}

const idle = { active: false, version: null, downloaded: 0, total: null, phase: "idle" } as const;

/** Progress of the one install that may run. */
export const useUpdateProgressStore = create<UpdateProgressState>((set) => ({
  ...idle,
  start: (version) => set({ active: true, version, downloaded: 0, total: null, phase: "downloading" }),
  setTotal: (total) => set({ total: typeof total === "number" && total > 0 ? total : null }),
  addChunk: (length) => set((state) => ({ downloaded: state.downloaded + (length ?? 0) })),
  setInstalling: () => set({ phase: "installing" }),
  reset: () => set(idle),
}));

interface UpdateBannerState {
  /** A newer version the updater offers, or null. */
  version: string | null;
  dismissed: boolean;
  setAvailable: (version: string) => void;
  dismiss: () => void;
  clear: () => void;
}

export const useUpdateBannerStore = create<UpdateBannerState>((set) => ({
  version: null,
  dismissed: false,
  // A newer version than the one dismissed shows the banner again.
  setAvailable: (version) => set((state) => ({ version, dismissed: state.dismissed && state.version === version })),
  dismiss: () => set({ dismissed: true }),
  clear: () => set({ version: null, dismissed: false }),
}));

/**
 * Whether an install runs, from the press on: its check for a recording comes before its
 * progress starts, and no second press may start another meanwhile.
 */
export const useInstallRunningStore = create<{ running: boolean }>(() => ({ running: false }));
