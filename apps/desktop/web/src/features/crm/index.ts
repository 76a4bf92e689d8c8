// CRM updates from a meeting: the panel and its backend calls.
export { CrmPanel, type CrmPanelProps } from "./CrmPanel";
export { proposeCrmActions, applyCrmActions, undoCrmWrite, listMeetingWrites, connectedCrms } from "./crmBackend";
export { isUndoable } from "./crmLogic";
