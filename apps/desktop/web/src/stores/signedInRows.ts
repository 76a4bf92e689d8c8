// The per-user stores of the signed-in user: `liveRows` scoped by whoever is signed in, with
// the rows kept as the backend has them and a mapped list beside them for the pages.
import { errorMessage } from "../backend/errors";
import { backendClientIfSignedIn } from "../backend/lazyClient";
import type { LiveRows } from "./liveRows";

export async function signedInUserId(): Promise<string | null> {
  const backend = await backendClientIfSignedIn();
  if (!backend) return null;
  const { data } = await backend.auth.getSession();
  return data.session?.user.id ?? null;
}

type Setter<S> = (partial: Partial<S> | ((state: S) => Partial<S>)) => void;

/** A `set` for `liveRows` that renews `mappedKey` from `rowsKey` whenever the rows change. */
export function settingMapped<S, R, M>(set: Setter<S>, rowsKey: keyof S, mappedKey: keyof S, map: (row: R) => M): Setter<S> {
  return (partial) =>
    set((state) => {
      const change = (typeof partial === "function" ? partial(state) : partial) as Record<string, unknown>;
      const rows = change[rowsKey as string] as R[] | undefined;
      return (rows ? { ...change, [mappedKey]: rows.map(map) } : change) as Partial<S>;
    });
}

interface LoadState {
  isLoading: boolean;
  lastError: string | null;
  /** A load answered the rows shown (false from the start and after a clear). */
  loaded: boolean;
}

/**
 * `load`, `subscribe` and `clear` of a store for the signed-in user. Without one, `load`
 * empties the store; `then` runs after a successful load, and a failure of it fails the load.
 */
export function signedInLifecycle<R extends { id: string }>(
  rows: LiveRows<R & Record<string, unknown>>,
  set: (state: Partial<LoadState>) => void,
  then?: () => Promise<void>,
) {
  return {
    load: async () => {
      const userId = await signedInUserId();
      if (!userId) {
        rows.clear();
        set({ isLoading: false, loaded: false });
        return;
      }
      set({ isLoading: true, lastError: null });
      await rows.load(userId);
      let { error } = rows.status();
      // What completes the rows (their meetings' titles) is part of the read: its failure fails it.
      if (!error && then) {
        try {
          await then();
        } catch (failure) {
          error = errorMessage(failure);
        }
      }
      set({ isLoading: false, lastError: error, ...(error ? {} : { loaded: true }) });
    },
    subscribe: () => {
      let stop: (() => void) | null = null;
      let cancelled = false;
      void signedInUserId().then((userId) => {
        if (userId && !cancelled) stop = rows.subscribe(userId);
      });
      return () => {
        cancelled = true;
        stop?.();
      };
    },
    clear: () => {
      rows.clear();
      set({ isLoading: false, lastError: null, loaded: false });
    },
  };
}
