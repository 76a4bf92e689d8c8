// Work that awaits and then writes (a store, a toast, a navigation, a backend or native
// call) belongs to the user it was started for. It takes a handle when it starts and checks
// it after every await: once another user (or nobody) is signed in, or while the user's own
// sign-out runs, the rest is dropped. Work scoped to more than the user (the active
// workspace's document list) adds that subject's token.
import { answerGuard, type StillCurrent } from "../lib/lateAnswers";
import { useAuthStore, userSigningOut } from "./authStore";

export interface UserHandle {
  /** The user the work was started for. */
  userId: string;
  /** True while that user is still the signed-in one, not signing out, and every added token holds. */
  current: StillCurrent;
}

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
    current: () => sameUser() && userSigningOut() !== userId && also.every((holds) => holds()),
  };
}
