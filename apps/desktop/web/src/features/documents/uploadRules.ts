// What the library accepts for upload, and how a file becomes a document's name and format.
import { allFieldsFilled, type DocumentField, type DocumentFormat, type DocumentState } from "./types";

export const PDF_MIME = "application/pdf";
export const DOCX_MIME = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

/** What the file pickers of the library offer. */
export const DOCUMENT_PICKER_ACCEPT = `${PDF_MIME},.pdf,${DOCX_MIME},.docx`;

/** 25 MiB: the largest document the library takes. */
export const MAX_DOCUMENT_BYTES = 25 * 1024 * 1024;

export const UNSUPPORTED_FILE_MESSAGE = "Only PDF and Word (.docx) files are supported.";

export const CONTENT_TYPES: Record<DocumentFormat, string> = { pdf: PDF_MIME, docx: DOCX_MIME };

/** The format of a file by its type or, when the type says nothing, its name; null when neither fits. */
export function documentFormatOf(file: { name: string; type: string }): DocumentFormat | null {
  const name = file.name.toLowerCase();
  if (file.type === DOCX_MIME || name.endsWith(".docx")) return "docx";
  if (file.type === PDF_MIME || name.endsWith(".pdf")) return "pdf";
  return null;
}

/** The file's name without a trailing ".pdf" or ".docx", whatever its case. */
export function documentNameOf(fileName: string): string {
  return fileName.replace(/\.(pdf|docx)$/i, "");
}

/** "512B", "1.5KB", "25.0MB": 1,024-based, one decimal above bytes. */
export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes}B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)}KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)}MB`;
}

/** Why a file cannot be uploaded, or null when it can. */
export function uploadRefusal(file: { name: string; type: string; size: number }): string | null {
  if (!documentFormatOf(file)) return UNSUPPORTED_FILE_MESSAGE;
  if (file.size > MAX_DOCUMENT_BYTES) return `File is too large (${formatFileSize(file.size)}). Max: 25.0MB.`;
  return null;
}

/** The states a save of fields moves between; any other state is the backend's to change. */
export const SAVE_MOVABLE_STATES: readonly DocumentState[] = ["analyzed", "filled"];

/**
 * What a save of `fields` writes beside them: "filled" with the time when every field has a
 * value, else "analyzed". A document without fields is never "filled".
 */
export function savedFillState(
  fields: readonly Pick<DocumentField, "value">[],
  now: Date = new Date(),
): { state: DocumentState; filled_at: string | null } {
  return allFieldsFilled(fields) ? { state: "filled", filled_at: now.toISOString() } : { state: "analyzed", filled_at: null };
}
