// Guided tours of the interface and the beta welcome: the overlay (once, at the root), the
// automatic starts, and the store the "Take the tour" buttons start.
export { useTourStore, type TourState } from "./tourStore";
export { mainTourSteps, meetingTourSteps, tourSteps, type TourId, type TourStep, type TourPlacement } from "./tourSteps";
export { isBetaWelcomeSeen, isTourSeen, markBetaWelcomeSeen, markTourSeen } from "./seenMarks";
export { placeTourCard, type CardSpot, type TourRect } from "./placeTourCard";
export { TourOverlay } from "./TourOverlay";
export { MeetingTourAutoStart } from "./MeetingTourAutoStart";
export { BetaWelcomeDialog } from "./BetaWelcomeDialog";
export { FirstRunGreeting } from "./FirstRunGreeting";
export { TakeTourButton } from "./TakeTourButton";

import { useTourStore } from "./tourStore";

/** Starts the main tour for a user (the settings page's "Take the tour"). */
export const startMainTour = (userId: string | null) => useTourStore.getState().start("main", userId);
