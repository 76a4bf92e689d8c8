// Work that awaits and then writes (a store, a toast, a navigation, a backend or native
// call) belongs to the user it was started for. It takes a handle when it starts and checks
// it after every await: once another user (or nobody) is signed in, the rest is dropped.
// Work scoped to more than the user (the active workspace's document list) adds that
// subject's token; work the sign-out sequence itself ends (the reminder banner) adds
// `notSigningOut`.
import { answerGuard, type StillCurrent } from "../lib/lateAnswers";
import { useAuthStore, userSigningOut } from "./authStore";

export interface UserHandle {
  /** The user the work was started for. */
  userId: string;
  /** True while that user is still the signed-in one and every added token holds. */
  current: StillCurrent;
}

/** A token that holds while no sign-out runs: what the sequence closes is not raised again meanwhile. */
export const notSigningOut: StillCurrent = () => userSigningOut() === null;

// Every change of user voids the handles taken before it, also when the same user comes back.
const users = answerGuard();
useAuthStore.subscribe((state, previous) => {
  if ((state.user?.id ?? null) !== (previous.user?.id ?? null)) users.reset();
});

/** A handle on the signed-in user (and on every subject of `also`); null when nobody is signed in. */
export function userHandle(...also: StillCurrent[]): UserHandle | null {
  const userId = useAuthStore.getState().user?.id;
  if (!userId) return null;
  const sameUser = users.owner();
  return {
    userId,
    current: () => sameUser() && also.every((holds) => holds()),
  };
}

/** What a step of dropped work throws: its user (or a further subject) changed. */
export const WORK_DROPPED = "Dropped: the work's user changed";

/**
 * `step` as one step of the handle's work: refused before it is sent, and its answer
 * refused, once the handle no longer holds (nothing after it runs). A null handle (nobody
 * was signed in) lets the step fail on its own.
 */
export function stepOf<A extends unknown[], R>(handle: UserHandle | null, step: (...args: A) => Promise<R>): (...args: A) => Promise<R> {
  const check = () => {
    if (handle && !handle.current()) throw new Error(WORK_DROPPED);
  };
  return async (...args) => {
    check();
    const answer = await step(...args);
    check();
    return answer;
  };
}
