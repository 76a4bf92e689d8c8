// For tests about what lies behind the account's gates (they are tested on their own):
// every signed-in session counts as past the second step and the legal acceptance. Called
// after the modules under test were loaded (the stores are the page's own).

export async function countEverySessionPastTheGates(): Promise<void> {
  const { useAuthStore } = await import("../../src/stores/authStore");
  const { useAccountGates } = await import("../../src/stores/accountGates");
  const passGates = (userId: string | undefined) => {
    if (!userId) return;
    useAccountGates.getState().settle("twoStep", userId, true);
    useAccountGates.getState().settle("legal", userId, true);
  };
  passGates(useAuthStore.getState().user?.id);
  // After the gates' own forgetting at a change of user, which subscribed first.
  useAuthStore.subscribe((state) => passGates(state.user?.id));
}
