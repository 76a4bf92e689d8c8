import { useEffect, useRef } from "react";
import { useNavigate, type NavigateFunction } from "react-router";
import { useAuthStore } from "../../stores/authStore";
import { useUserPastGates } from "../../stores/accountGates";
import { userScopedWork } from "../lifecycle";
import { runWork } from "./runWork";

/** Whether a user has been signed in since the page loaded (a remount must still clear). */
let userSeenOnThisPage = false;

/**
 * The stores of the signed-in user, keyed by the user id: on every change the previous
 * user's subscriptions and timers end and every store is cleared, then, with a user, each
 * store loads and subscribes for them. Nothing of one account shows in another's session.
 * Until a first user signs in on this page every store still holds its empty start, so a
 * signed-out window loads none of the areas just to clear them. "Signed in" here means past
 * the account's gates; a gate that closes again ends the work as a sign-out does.
 */
export function useUserLifecycle(): void {
  // The router's navigate changes with every location: kept aside, so that moving between
  // pages does not end and restart (and clear) every store of the user.
  const currentNavigate = useNavigate();
  const navigate = useRef(currentNavigate);
  navigate.current = currentNavigate;
  const isInitialized = useAuthStore((state) => state.isInitialized);
  // A session that has not passed its gates (the second step, the legal acceptance) loads
  // nothing of the account: the pages in front of the gates read only what they need.
  const userId = useUserPastGates();

  useEffect(() => {
    if (!isInitialized) return;
    if (userId) userSeenOnThisPage = true;
    if (!userSeenOnThisPage) return;
    return runWork("user start-up", userScopedWork, async (work) => {
      work.clear?.();
      const stableNavigate = ((...args: unknown[]) =>
        (navigate.current as (...given: unknown[]) => unknown)(...args)) as NavigateFunction;
      if (userId) return work.start?.(userId, { navigate: stableNavigate });
    });
  }, [isInitialized, userId]);
}
