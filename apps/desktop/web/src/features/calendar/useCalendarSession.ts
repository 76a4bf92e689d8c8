import { useEffect } from "react";
import { useAuthStore } from "../../stores/authStore";
import { syncCalendars } from "./calendarBackend";
import { useCalendarStore } from "./calendarStore";

export const CALENDAR_SYNC_INTERVAL_MS = 15 * 60_000;

async function syncAndReload(): Promise<void> {
  try {
    await syncCalendars();
    await useCalendarStore.getState().load();
  } catch (error) {
    console.debug("calendar sync failed", error);
  }
}

/**
 * The calendar store follows the signed-in user: loaded and live while one is signed in,
 * empty otherwise; connected calendars are synced at sign-in and every 15 minutes.
 */
export function useCalendarSession(): void {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  useEffect(() => {
    const store = useCalendarStore.getState();
    if (!userId) {
      store.clear();
      return;
    }
    void store.load();
    const unsubscribe = store.subscribe();
    void syncAndReload();
    const timer = setInterval(() => void syncAndReload(), CALENDAR_SYNC_INTERVAL_MS);
    return () => {
      unsubscribe();
      clearInterval(timer);
    };
  }, [userId]);
}
