/** What the co-pilot shows for a meeting. */
export interface CopilotState {
  suggestions: string[];
  actionItems: string[];
  decisions: string[];
  flags: string[];
}

export const EMPTY_COPILOT: CopilotState = { suggestions: [], actionItems: [], decisions: [], flags: [] };
