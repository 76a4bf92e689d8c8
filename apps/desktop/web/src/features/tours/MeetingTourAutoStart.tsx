// Starts the live-room tour once for a user who has not seen it, after the page settles.
import { useEffect } from "react";
import { useAuthStore } from "../../stores/authStore";
import { isTourSeen } from "./seenMarks";
import { useTourStore } from "./tourStore";

const START_DELAY_MS = 1200;

export function MeetingTourAutoStart() {
  const userId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    const canStart = () => useTourStore.getState().activeTour === null && !isTourSeen("meeting", userId);
    if (!canStart()) return;
    // Checked again when the timer fires: another tour may have started meanwhile.
    const timer = setTimeout(() => {
      if (canStart()) useTourStore.getState().start("meeting", userId);
    }, START_DELAY_MS);
    return () => clearTimeout(timer);
    // Once per mount, for the user signed in at that moment.
  }, []);

  return null;
}
