// Marks in local storage that stop the automatic starts: a tour seen, the beta welcome
// dismissed. Keyed per user ("anon" without one); the value is when it happened.
import { isStored, userStorageKey, writeStored } from "../../lib/storage";
import type { TourId } from "./tourSteps";

const userKey = (userId: string | null | undefined) => userId || "anon";
const tourKey = (tour: TourId, userId: string | null | undefined) => userStorageKey(`velmor.tour.${tour}.seen`, userKey(userId));
const welcomeKey = (userId: string | null | undefined) => userStorageKey("velmor.beta_welcome.seen", userKey(userId));
const hasKey = isStored;

/** Unreadable storage counts as not seen: a tour may show again, which does no harm. */
export function isTourSeen(tour: TourId, userId: string | null | undefined): boolean {
  return hasKey(tourKey(tour, userId), false);
}

export function markTourSeen(tour: TourId, userId: string | null | undefined): void {
  writeStored(tourKey(tour, userId), new Date().toISOString());
}

/** Unreadable storage counts as seen: a welcome that could never be dismissed for good would greet on every start. */
export function isBetaWelcomeSeen(userId: string | null | undefined): boolean {
  return hasKey(welcomeKey(userId), true);
}

export function markBetaWelcomeSeen(userId: string | null | undefined): void {
  writeStored(welcomeKey(userId), new Date().toISOString());
}
