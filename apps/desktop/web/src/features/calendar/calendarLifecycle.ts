// The calendar store follows the signed-in user: loaded and live while one is signed in,
// and the connected calendars synced at sign-in and every 15 minutes.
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

export const calendarLifecycle = {
  clear: () => useCalendarStore.getState().clear(),
  start: () => {
    const store = useCalendarStore.getState();
    void store.load();
    const unsubscribe = store.subscribe();
    void syncAndReload();
    const timer = setInterval(() => void syncAndReload(), CALENDAR_SYNC_INTERVAL_MS);
    return () => {
      unsubscribe();
      clearInterval(timer);
    };
  },
};
