// The fixed order of the onboarding steps and what the header and progress bar show.
export const onboardingSteps = [
  "welcome",
  "account",
  "legal",
  "privacy",
  "permissions",
  "context",
  "integrations",
  "sample",
  "done",
] as const;

export type OnboardingStep = (typeof onboardingSteps)[number];

/** Steps that carry "Step n of N": everything between the welcome and the final screen. */
const numberedSteps: readonly OnboardingStep[] = onboardingSteps.filter((step) => step !== "welcome" && step !== "done");

/** "Step n of N" for a numbered step, null for the welcome and done screens. */
export function stepBadge(step: OnboardingStep): string | null {
  const position = numberedSteps.indexOf(step);
  return position < 0 ? null : `Step ${position + 1} of ${numberedSteps.length}`;
}

/** Progress in percent: the current step's index over the last index. */
export function stepProgress(step: OnboardingStep): number {
  return (onboardingSteps.indexOf(step) / (onboardingSteps.length - 1)) * 100;
}

/** The step after `step`, or null on the last one (which finishes onboarding). */
export function nextStep(step: OnboardingStep): OnboardingStep | null {
  return onboardingSteps[onboardingSteps.indexOf(step) + 1] ?? null;
}
