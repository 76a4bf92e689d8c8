// The questions the empty Ask drawer offers, shaped by the tools the user has connected.

/** A connected tool as the suggestions need it: its label and the actions it supports. */
export interface SuggestionConnector {
  label: string;
  actions: readonly string[];
}

const MAX_SUGGESTIONS = 6;

const STARTERS = [
  "What did I commit to this week?",
  "Summarize my last meeting",
  "What follow-ups am I still owing people?",
];

/**
 * Suggestions for the connectors (in catalogue order) and the first account's name
 * ("your latest account" without one).
 */
export function askSuggestions(connectors: readonly SuggestionConnector[], accountName?: string | null): string[] {
  const account = accountName?.trim() || "your latest account";
  const suggestions = [...STARTERS];
  const add = (text: string) => {
    if (!suggestions.includes(text)) suggestions.push(text);
  };
  for (const connector of connectors) {
    const supports = (action: string) => connector.actions.includes(action);
    if (supports("upsert_company") || supports("log_activity")) add(`Add what we know about ${account} to ${connector.label}`);
    if (supports("send_message")) add(`Post a recap of my last meeting to ${connector.label}`);
    if (supports("schedule_meeting")) add(`Schedule a follow-up with ${account} next week`);
    if (supports("send_for_signature")) add(`Send the latest proposal to ${account} for signature`);
    if (supports("create_invoice")) add(`Draft an invoice for ${account} in ${connector.label}`);
  }
  add(`Create a task to follow up with ${account} on Friday`);
  return suggestions.slice(0, MAX_SUGGESTIONS);
}
