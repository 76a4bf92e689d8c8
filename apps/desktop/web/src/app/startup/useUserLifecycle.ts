import { useEffect, useRef } from "react";
import { useNavigate, type NavigateFunction } from "react-router";
import { useAuthStore } from "../../stores/authStore";
import { userScopedWork } from "../lifecycle";
import { runWork } from "./runWork";

/**
 * The stores of the signed-in user, keyed by the user id: on every change the previous
 * user's subscriptions and timers end and every store is cleared, then, with a user, each
 * store loads and subscribes for them. Nothing of one account shows in another's session.
 */
export function useUserLifecycle(): void {
  // The router's navigate changes with every location: kept aside, so that moving between
  // pages does not end and restart (and clear) every store of the user.
  const currentNavigate = useNavigate();
  const navigate = useRef(currentNavigate);
  navigate.current = currentNavigate;
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const userId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    if (!isInitialized) return;
    return runWork("user start-up", userScopedWork, async (work) => {
      work.clear?.();
      const stableNavigate = ((...args: unknown[]) =>
        (navigate.current as (...given: unknown[]) => unknown)(...args)) as NavigateFunction;
      if (userId) return work.start?.(userId, { navigate: stableNavigate });
    });
  }, [isInitialized, userId]);
}
