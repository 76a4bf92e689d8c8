// Starts the live-room tour once for a user who has not seen it, after the page settles,
// and ends it with the page.
import { useEffect } from "react";
import { useAuthStore } from "../../stores/authStore";
import { isTourSeen } from "./seenMarks";
import { useTourStore } from "./tourStore";

const START_DELAY_MS = 1200;

export function MeetingTourAutoStart() {
  const userId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    // The live-room tour explains this page: when the page goes, so does the tour, unmarked,
    // so that it starts again on the next live page until the user has seen it through.
    const endWithPage = () => {
      if (useTourStore.getState().activeTour === "meeting") useTourStore.getState().end(false);
    };
    const canStart = () => useTourStore.getState().activeTour === null && !isTourSeen("meeting", userId);
    if (!canStart()) return endWithPage;
    // Checked again when the timer fires: another tour may have started meanwhile.
    const timer = setTimeout(() => {
      if (canStart()) useTourStore.getState().start("meeting", userId);
    }, START_DELAY_MS);
    return () => {
      clearTimeout(timer);
      endWithPage();
    };
    // Once per mount, for the user signed in at that moment.
  }, []);

  return null;
}
