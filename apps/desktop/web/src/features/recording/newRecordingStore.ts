// How any page asks for a new recording: `open` shows the launcher's dialog, `quickStart`
// starts at once (the launcher acts on each new nonce exactly once, and only on the page it
// was asked on: a request no launcher took there is dropped, and the user is told).
import { useEffect } from "react";
import { create } from "zustand";
import { currentPageVisit } from "../../lib/pageVisits";
import { Toasts } from "../../stores/toastStore";
import { claimQuickStart } from "./launcher/launcherRules";

/**
 * How long a quick start asked where no launcher is mounted waits for one: the frame's
 * launcher loads lazily, so a request made as a page opens may come just before it.
 */
export const QUICK_START_HOST_WAIT_MS = 3_000;

interface NewRecordingState {
  isOpen: boolean;
  defaultTitle: string | null;
  quickStartNonce: number;
  /** The page visit the latest quick start was asked on. */
  quickStartVisit: number;
  /** How many launchers are mounted where the user is: none, and a request would open later, elsewhere. */
  hosts: number;
  open: (title?: string | null) => void;
  quickStart: (title?: string | null) => void;
  close: () => void;
  /** Forgets every request not yet taken: the signed-in user changed. */
  clear: () => void;
}

// Nonces only grow over the page's life (the launcher remembers the last one it took), also
// across a clear, which leaves 0: no request.
let lastNonce = 0;

export const useNewRecordingStore = create<NewRecordingState>((set, get) => ({
  isOpen: false,
  defaultTitle: null,
  quickStartNonce: 0,
  quickStartVisit: 0,
  hosts: 0,
  open: (title = null) => set({ isOpen: true, defaultTitle: title }),
  quickStart: (title = null) => {
    const nonce = ++lastNonce;
    set({ defaultTitle: title, quickStartNonce: nonce, quickStartVisit: currentPageVisit() });
    if (get().hosts === 0) setTimeout(() => refuseIfUntaken(nonce), QUICK_START_HOST_WAIT_MS);
  },
  close: () => set({ isOpen: false, defaultTitle: null }),
  clear: () => set({ isOpen: false, defaultTitle: null, quickStartNonce: 0 }),
}));

/** Says that a quick start was not started, where the user is now. */
export function tellQuickStartNotTaken(): void {
  Toasts.warning("Recording not started", "This page can't start a recording. Start it again from another page.");
}

/** A request no launcher took in time is refused here, so none takes it later, elsewhere. */
function refuseIfUntaken(nonce: number): void {
  // A newer request, a cleared store (another user) or a launcher already had this one.
  if (useNewRecordingStore.getState().quickStartNonce !== nonce || !claimQuickStart(nonce)) return;
  useNewRecordingStore.setState({ defaultTitle: null });
  tellQuickStartNotTaken();
}

/** Counts the mounted launcher as a place where requests are taken, while it is mounted. */
export function useNewRecordingHost(): void {
  useEffect(() => {
    useNewRecordingStore.setState((state) => ({ hosts: state.hosts + 1 }));
    return () => useNewRecordingStore.setState((state) => ({ hosts: state.hosts - 1 }));
  }, []);
}

/** The signed-in user's requests: none is carried to the next user. */
export const newRecordingLifecycle = {
  clear: () => useNewRecordingStore.getState().clear(),
};
