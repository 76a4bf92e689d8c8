import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useAuthStore } from "../../stores/authStore";
import { userScopedWork } from "../lifecycle";
import { runWork } from "./runWork";

/**
 * The stores of the signed-in user, keyed by the user id: on every change the previous
 * user's subscriptions and timers end and every store is cleared, then, with a user, each
 * store loads and subscribes for them. Nothing of one account shows in another's session.
 */
export function useUserLifecycle(): void {
  const navigate = useNavigate();
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const userId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    if (!isInitialized) return;
    return runWork("user start-up", userScopedWork, async (work) => {
      work.clear?.();
      if (userId) return work.start?.(userId, { navigate });
    });
  }, [isInitialized, userId, navigate]);
}
