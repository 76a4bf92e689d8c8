// What other areas and the application layer use of the assistance area.
export { useAskDrawerStore, historyOf, type AskMessage } from "./askDrawerStore";
export { useAgentCommandStore, type AgentPhase, type ReviewIntent } from "./agentCommandStore";
export { assistLifecycle } from "./assistLifecycle";
export { askStream, streamFunction, type HistoryMessage, type StreamHandle } from "./askStream";
export {
  readAssistantStream,
  ASK_EVENT_TYPES,
  MEETING_ASSISTANT_EVENT_TYPES,
  type AssistantStreamHandlers,
} from "./readAssistantStream";
export type { ActionIntent, NavigationIntent, WebSource, MeetingSource } from "./schemas";
export { connectAssist, unconnectedAssist, type AssistConnections } from "./connections";
export { webUrlOrNull, openOutsideLink } from "./externalLinks";
export { TopBar } from "./components/TopBar";
export { TopBarSearch } from "./components/TopBarSearch";
export { AskDrawer } from "./components/AskDrawer";
export { ActionReviewPanel } from "./components/ActionReviewPanel";
export { ConfirmActionsDialog } from "./components/ConfirmActionsDialog";
export { CommandPalette } from "./components/CommandPalette";
export { useCommandPaletteStore } from "./commandPaletteStore";
export type { EmailDraft, MeetingEntry, TaskEntry, DocumentEntry, EntityGroupEntry, ListSource } from "./connections";
