import { create } from "zustand";

export type SyncStatus = "online" | "syncing" | "offline";

interface SyncStatusState {
  status: SyncStatus;
  pendingItems: number;
  lastSyncedAt: Date | null;
  setStatus: (status: SyncStatus) => void;
  setPending: (pendingItems: number) => void;
  markSynced: () => void;
  /** "Sync now": syncing with 3 pending, marked synced 1200 ms later. */
  syncNow: () => void;
}

export const SYNC_NOW_MS = 1200;

/**
 * The pending "Sync now" completion. The store owns it, not the pill: the pill unmounts on
 * meeting pages, and a timer that died with it would leave the store "syncing" for good.
 */
let syncTimer: ReturnType<typeof setTimeout> | undefined;

/** State of the simulated sync indicator; only `SyncStatusPill` changes it. */
export const useSyncStatusStore = create<SyncStatusState>((set, get) => ({
  status: "online",
  pendingItems: 0,
  lastSyncedAt: new Date(Date.now() - 120_000),
  setStatus: (status) => set({ status }),
  setPending: (pendingItems) => set({ pendingItems }),
  markSynced: () => set({ status: "online", pendingItems: 0, lastSyncedAt: new Date() }),
  syncNow: () => {
    set({ status: "syncing", pendingItems: 3 });
    clearTimeout(syncTimer);
    syncTimer = setTimeout(() => get().markSynced(), SYNC_NOW_MS);
  },
}));
