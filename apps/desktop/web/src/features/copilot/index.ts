// What other areas and the application layer use of the live co-pilot.
export { CopilotPanel } from "./components/CopilotPanel";
export { ChatBubble } from "./components/ChatBubble";
export { AssistantMessageList } from "./components/AssistantMessageList";
export { MeetingAskDrawer, type AskScope } from "./components/MeetingAskDrawer";
export { MeetingAskBox } from "./components/MeetingAskBox";
export { LiveAssistant } from "./components/LiveAssistant";
export { useMeetingChat, useAssistantChat, type ChatMessage } from "./chat";
export { useMeetingCohost, useCohostClaim, useCohostOwnedElsewhere, type CohostMode } from "./useMeetingCohost";
export { releaseCopilotOwnership } from "./releaseCopilotOwnership";
export { streamMeetingAssistant } from "./streamMeetingAssistant";
export { fetchCohostUpdate } from "./fetchCohostUpdate";
export { mergeUnique } from "./mergeUnique";
export type { CopilotState } from "./copilotState";
