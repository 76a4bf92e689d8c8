// The one holder of a recording, outside any page: from the start request to the End's
// last write a meeting's recording belongs to the user who asked for it. A start is bound
// to the signed-in user and lost once that user is no longer the one signed in; the
// sign-out sequence waits for starts still under way before it decides what to end.
import { useAuthStore } from "../../stores/authStore";

/** A start's hold on the user who asked for it. */
export interface StartClaim {
  /** The user signed in when the start was asked for (null: nobody). */
  userId: string | null;
  /** Whether that user is still the one signed in, without a change in between. */
  holds: () => boolean;
  /** Ends the watch of the session; called once the start settled. */
  release: () => void;
}

/** Binds a start to the user signed in now; any change of user breaks it for good. */
export function claimForSignedInUser(): StartClaim {
  const userId = useAuthStore.getState().user?.id ?? null;
  let lost = false;
  const unsubscribe = useAuthStore.subscribe((state) => {
    if ((state.user?.id ?? null) !== userId) lost = true;
  });
  return {
    userId,
    holds: () => !lost && (useAuthStore.getState().user?.id ?? null) === userId,
    release: unsubscribe,
  };
}

const startsUnderWay = new Set<Promise<unknown>>();

/** Keeps `start` among the starts under way until it settles; answers it. */
export function trackStart<T>(start: Promise<T>): Promise<T> {
  startsUnderWay.add(start);
  void start.then(
    () => startsUnderWay.delete(start),
    () => startsUnderWay.delete(start),
  );
  return start;
}

/** Waits until no start is under way (one begun meanwhile included). */
export async function startsSettled(): Promise<void> {
  while (startsUnderWay.size > 0) await Promise.allSettled([...startsUnderWay]);
}
