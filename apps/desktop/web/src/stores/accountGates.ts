// Whether the signed-in session has passed the account's gates (the second step, then the
// acceptance of the legal documents). Until both passed, the session is signed out as far
// as the account's data goes: the per-user work and the palette's lists wait for it.
import { create } from "zustand";
import { useAuthStore } from "./authStore";

export type AccountGate = "twoStep" | "legal";

interface AccountGatesState {
  /** Per gate, the user whose session it last let through; null once it last refused. */
  passedFor: Record<AccountGate, string | null>;
  /** A gate's settled answer for `userId` (its "loading" in between keeps the last one). */
  settle: (gate: AccountGate, userId: string, passed: boolean) => void;
}

const nonePassed = (): Record<AccountGate, string | null> => ({ twoStep: null, legal: null });

export const useAccountGates = create<AccountGatesState>((set) => ({
  passedFor: nonePassed(),
  settle: (gate, userId, passed) =>
    set((state) => {
      const value = passed ? userId : null;
      if (state.passedFor[gate] === value) return state;
      return { passedFor: { ...state.passedFor, [gate]: value } };
    }),
}));

// A new session meets the gates again: every change of user (signing out included, so the
// same account signing in again with its password alone) forgets what they let through.
useAuthStore.subscribe((state, previous) => {
  if ((state.user?.id ?? null) !== (previous.user?.id ?? null)) useAccountGates.setState({ passedFor: nonePassed() });
});

function gatesPassedBy(passedFor: Record<AccountGate, string | null>, userId: string | null): boolean {
  return userId !== null && passedFor.twoStep === userId && passedFor.legal === userId;
}

/** The signed-in user once their session passed both gates; null before (and signed out). */
export function userPastGates(): string | null {
  const userId = useAuthStore.getState().user?.id ?? null;
  return gatesPassedBy(useAccountGates.getState().passedFor, userId) ? userId : null;
}

/** `userPastGates` for a component. */
export function useUserPastGates(): string | null {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const passed = useAccountGates((state) => gatesPassedBy(state.passedFor, userId));
  return passed ? userId : null;
}
