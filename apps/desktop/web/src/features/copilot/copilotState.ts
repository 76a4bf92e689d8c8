import type { CopilotState } from "../../native";

export type { CopilotState };

export const EMPTY_COPILOT: CopilotState = { suggestions: [], actionItems: [], decisions: [], flags: [] };
