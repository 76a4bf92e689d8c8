// What other areas may use of the document library.
export {
  normalizeDocumentFields,
  normalizeDocumentField,
  documentQuestions,
  fieldHasValue,
  allFieldsFilled,
  PENDING_STORAGE_PATH,
  type DocumentRecord,
  type DocumentField,
  type DocumentFieldType,
  type DocumentFieldAudience,
  type DocumentFieldSource,
  type DocumentFormat,
  type DocumentState,
  type DocumentUsage,
} from "./types";
export { useDocumentStore, setDocumentWorkspaceSource, documentWorkspaceConnected } from "./documentStore";
export {
  uploadDocument,
  reanalyzeDocument,
  setDocumentUsage,
  attachDocumentToMeeting,
  listFillTemplates,
  saveDocumentFields,
  deleteDocument,
  signStoragePath,
  fetchDocument,
  DOCUMENTS_BUCKET,
} from "./documentsApi";
export {
  DOCUMENT_PICKER_ACCEPT,
  MAX_DOCUMENT_BYTES,
  documentFormatOf,
  documentNameOf,
  formatFileSize,
  uploadRefusal,
  savedFillState,
} from "./uploadRules";
export {
  listEmailAttachments,
  attachmentMimeType,
  bytesToBase64,
  ATTACHMENT_SIZE_LIMIT,
  type EmailAttachmentOption,
} from "./emailAttachments";
export { documentSizeLabel } from "./libraryText";
export { DocumentStateBadge, documentStateLook } from "./components/DocumentStateBadge";
export { DocumentsPage } from "./DocumentsPage";
export { DocumentPage, type DocumentPageSlots, type DocumentFillSectionProps, type DocumentPageAction } from "./DocumentPage";
