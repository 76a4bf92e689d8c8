import { create } from "zustand";

export type SyncStatus = "online" | "syncing" | "offline";

interface SyncStatusState {
  status: SyncStatus;
  pendingItems: number;
  lastSyncedAt: Date | null;
  setStatus: (status: SyncStatus) => void;
  setPending: (pendingItems: number) => void;
  markSynced: () => void;
}

/** State of the simulated sync indicator; only `SyncStatusPill` changes it. */
export const useSyncStatusStore = create<SyncStatusState>((set) => ({
  status: "online",
  pendingItems: 0,
  lastSyncedAt: new Date(Date.now() - 120_000),
  setStatus: (status) => set({ status }),
  setPending: (pendingItems) => set({ pendingItems }),
  markSynced: () => set({ status: "online", pendingItems: 0, lastSyncedAt: new Date() }),
}));
