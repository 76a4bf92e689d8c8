// The prompts of the context step and how the answers become the profile's business
// context and facts.
import type { useAuthStore } from "../../stores/authStore";

export type AccountType = Parameters<ReturnType<typeof useAuthStore.getState>["setAccountType"]>[0];

export interface ContextPrompt {
  key: string;
  label: string;
  placeholder: string;
}

export const businessContextPrompts: readonly ContextPrompt[] = [
  {
    key: "what_you_do",
    label: "What do you sell or do for clients?",
    placeholder: "e.g. Fractional CFO services for seed to Series B startups: monthly close, board decks, fundraising models.",
  },
  {
    key: "target_customer",
    label: "Who's your typical customer?",
    placeholder: "e.g. Founder-led SaaS companies, 10–80 people, US and UK, no full-time finance lead yet.",
  },
  {
    key: "sales_motion",
    label: "What's your sales motion / deal cycle?",
    placeholder: "e.g. Referral → intro call → proposal within a week → 3-month pilot; about 30 days to close.",
  },
  {
    key: "common_objections",
    label: "What objections come up most often?",
    placeholder: "e.g. \"We'll hire in-house\" → we bridge until then and help hire; \"Too pricey\" → compare to a full-time salary.",
  },
];

export const personalContextPrompts: readonly ContextPrompt[] = [
  {
    key: "what_you_do",
    label: "What do you do?",
    placeholder: "e.g. Product manager at a logistics company; lots of planning and vendor calls.",
  },
  {
    key: "what_matters",
    label: "What should Velmor pay attention to in your meetings?",
    placeholder: "e.g. decisions, who owns what, deadlines, and anything I commit to following up on.",
  },
];

export function contextPromptsFor(accountType: AccountType): readonly ContextPrompt[] {
  return accountType === "business" ? businessContextPrompts : personalContextPrompts;
}

export type ContextAnswers = Record<string, string>;

/** The answers to prefill: string facts stored under the prompts' keys. */
export function prefilledAnswers(prompts: readonly ContextPrompt[], facts: Record<string, unknown> | null | undefined): ContextAnswers {
  const answers: ContextAnswers = {};
  for (const { key } of prompts) {
    const value = facts?.[key];
    if (typeof value === "string") answers[key] = value;
  }
  return answers;
}

export function filledCount(prompts: readonly ContextPrompt[], answers: ContextAnswers): number {
  return prompts.filter(({ key }) => (answers[key] ?? "").trim() !== "").length;
}

/** Each answered prompt as its label, a line break and the trimmed answer; blocks split by an empty line. */
export function buildBusinessContext(prompts: readonly ContextPrompt[], answers: ContextAnswers): string {
  return prompts
    .map(({ key, label }) => ({ label, answer: (answers[key] ?? "").trim() }))
    .filter(({ answer }) => answer !== "")
    .map(({ label, answer }) => `${label}\n${answer}`)
    .join("\n\n");
}

/** The existing facts with the trimmed, non-blank answers set under their keys. */
export function mergeProfileFacts(
  prompts: readonly ContextPrompt[],
  answers: ContextAnswers,
  existing: Record<string, string>,
): Record<string, string> {
  const facts = { ...existing };
  for (const { key } of prompts) {
    const answer = (answers[key] ?? "").trim();
    if (answer !== "") facts[key] = answer;
  }
  return facts;
}
