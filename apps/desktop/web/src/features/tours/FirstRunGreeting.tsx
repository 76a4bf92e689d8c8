// What the signed-in frame shows a user the first times: the beta welcome, then the main
// tour once onboarding is done. Mounted by the layout outside the full-screen meeting pages.
import { useEffect, useRef, useState } from "react";
import { useAuthStore } from "../../stores/authStore";
import { useFeedbackPanelStore } from "../feedback";
import { BetaWelcomeDialog } from "./BetaWelcomeDialog";
import { isBetaWelcomeSeen, isTourSeen, markBetaWelcomeSeen } from "./seenMarks";
import { useTourStore } from "./tourStore";

const TOUR_DELAY_MS = 600;

export function FirstRunGreeting() {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const onboarded = useAuthStore((state) => Boolean(state.profile?.onboardingCompletedAt));
  const [welcomeOpen, setWelcomeOpen] = useState(false);
  // The tour would cover the feedback panel (opened from the welcome, say): it waits.
  const feedbackOpen = useFeedbackPanelStore((state) => state.open);
  const welcomeChecked = useRef(false);
  const tourStarted = useRef(false);

  useEffect(() => {
    if (!userId || welcomeChecked.current) return;
    welcomeChecked.current = true;
    if (!isBetaWelcomeSeen(userId)) setWelcomeOpen(true);
  }, [userId]);

  // The latest conditions, for the check when the timer fires.
  const ready = () =>
    !tourStarted.current &&
    onboarded &&
    welcomeChecked.current &&
    !welcomeOpen &&
    !feedbackOpen &&
    useTourStore.getState().activeTour === null &&
    !isTourSeen("main", userId);
  const readyRef = useRef(ready);
  readyRef.current = ready;

  useEffect(() => {
    if (!ready()) return;
    const timer = setTimeout(() => {
      if (!readyRef.current()) return;
      tourStarted.current = true;
      useTourStore.getState().start("main", userId);
    }, TOUR_DELAY_MS);
    return () => clearTimeout(timer);
  }, [userId, onboarded, welcomeOpen, feedbackOpen]);

  const dismiss = () => {
    markBetaWelcomeSeen(userId);
    setWelcomeOpen(false);
  };

  return (
    <BetaWelcomeDialog
      open={welcomeOpen}
      onDismiss={dismiss}
      onSendFeedback={() => useFeedbackPanelStore.getState().setOpen(true)}
    />
  );
}
