// Filling templates for meetings: the filled instances and their viewer, the meeting's
// documents panel with automatic fills, and live capture of document variables.
export type { DocumentFill, FieldCapture } from "./fillTypes";
export { hasViewableFile } from "./fillTypes";
export {
  fillDocument,
  listTemplateFills,
  listMeetingFills,
  saveFillFields,
  deleteFill,
  signFillFile,
  extractField,
  listCaptures,
  saveCapture,
} from "./fillBackend";
export { saveFillFile } from "./saveFillFile";
export { variableKey } from "./variables";
export { MeetingFillSection } from "./MeetingFillSection";
export { FilledInstanceRow } from "./FilledInstanceRow";
export { FillFieldList } from "./FillFieldList";
export { FillViewer } from "./FillViewer";
export { MeetingDocumentsPanel } from "./MeetingDocumentsPanel";
export { FieldChecklist } from "./FieldChecklist";
export { AttachDocumentPopover } from "./AttachDocumentPopover";
export { DocumentVariablesPanel } from "./DocumentVariablesPanel";
export { LiveDocumentsPanel } from "./LiveDocumentsPanel";
