// One round with the backend's meeting co-host: it reads the transcript saved so far and
// answers what is new beyond what the co-pilot already knows.
import { postFunction } from "../../backend/functions";

export interface CohostKnown {
  action_items: string[];
  decisions: string[];
  flags: string[];
}

export interface CohostUpdate {
  suggestions: string[];
  new_action_items: string[];
  new_decisions: string[];
  new_flags: string[];
  skipped: boolean;
}

const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];

/**
 * Asks the co-host for news. Fails with "Not signed in" without a session, and with the
 * answer's text (the error keeping its HTTP `status`) for a non-2xx answer.
 */
export async function fetchCohostUpdate(meetingId: string, known: CohostKnown, signal?: AbortSignal): Promise<CohostUpdate> {
  const response = await postFunction("meeting-cohost", { meeting_id: meetingId, known }, { signal });
  const raw: unknown = await response.json();
  const answer = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  return {
    suggestions: strings(answer.suggestions),
    new_action_items: strings(answer.new_action_items),
    new_decisions: strings(answer.new_decisions),
    new_flags: strings(answer.new_flags),
    skipped: answer.skipped === true,
  };
}
