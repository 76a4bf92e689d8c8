import { useEffect } from "react";
import { useAuthStore } from "../../stores/authStore";
import { useTaskStore } from "./taskStore";

/** The task store follows the signed-in user: loaded and live while one is signed in. */
export function useTaskSession(): void {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  useEffect(() => {
    const store = useTaskStore.getState();
    if (!userId) {
      store.clear();
      return;
    }
    void store.load();
    return store.subscribe();
  }, [userId]);
}
