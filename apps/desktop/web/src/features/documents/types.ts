// A row of the backend table "documents" and the normalised form of its fields.

export type DocumentState = "uploaded" | "analyzing" | "analyzed" | "filling" | "filled" | "failed";
export type DocumentUsage = "fill" | "context";
export type DocumentFormat = "pdf" | "docx";

export type DocumentFieldType = "text" | "date" | "currency" | "signature" | "email" | "other";
export type DocumentFieldAudience = "self" | "recipient" | "either";
export type DocumentFieldSource = "document" | "meeting";

export interface DocumentField {
  label: string;
  description: string | null;
  type: DocumentFieldType;
  audience: DocumentFieldAudience;
  value: string | null;
  /** A value the analysis suggests; shown as the input's placeholder. */
  inferred_value: string | null;
  inferred_source: DocumentFieldSource | null;
  needs_input: boolean;
  source_quote: string | null;
  /** Placement on the page; the interface passes it through untouched. */
  position: Record<string, unknown> | null;
  /** The form-field name inside the file; passed through untouched. */
  widget_name: string | null;
}

export interface DocumentRecord {
  id: string;
  owner_id: string;
  workspace_id: string | null;
  meeting_id: string | null;
  name: string;
  format: DocumentFormat;
  /** "pending" until the file is stored, then "<owner id>/<document id>.<format>". */
  storage_path: string;
  size_bytes: number;
  /** A `DocumentState`; the backend may add states the interface shows as they are. */
  state: DocumentState | (string & {});
  usage: DocumentUsage;
  summary_text: string | null;
  business_context_summary: string | null;
  /** As stored: read it through `normalizeDocumentFields`. */
  fields: unknown;
  questions: unknown;
  pdf_is_scanned: boolean | null;
  last_error: string | null;
  filled_at: string | null;
  created_at: string;
}

export const PENDING_STORAGE_PATH = "pending";

const FIELD_TYPES: readonly DocumentFieldType[] = ["text", "date", "currency", "signature", "email", "other"];
const FIELD_SOURCES: readonly DocumentFieldSource[] = ["document", "meeting"];

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[]): T | null {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : null;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** One stored field as the interface uses it, every property defaulted. */
export function normalizeDocumentField(raw: Record<string, unknown>): DocumentField {
  return {
    label: typeof raw.label === "string" ? raw.label : "Untitled",
    description: textOrNull(raw.description),
    type: oneOf(raw.type, FIELD_TYPES) ?? "text",
    audience: oneOf(raw.audience, ["recipient", "either"] as const) ?? "self",
    value: textOrNull(raw.value),
    inferred_value: textOrNull(raw.inferred_value),
    inferred_source: oneOf(raw.inferred_source, FIELD_SOURCES),
    needs_input: raw.needs_input === true,
    source_quote: textOrNull(raw.source_quote),
    position: isObject(raw.position) ? raw.position : null,
    widget_name: textOrNull(raw.widget_name),
  };
}

/** The stored `fields` of a document (or a fill) as a list; elements that are not objects are dropped. */
export function normalizeDocumentFields(fields: unknown): DocumentField[] {
  if (!Array.isArray(fields)) return [];
  return fields.filter(isObject).map(normalizeDocumentField);
}

/** The non-blank questions of a document. */
export function documentQuestions(questions: unknown): string[] {
  if (!Array.isArray(questions)) return [];
  return questions.filter((question): question is string => typeof question === "string" && question.trim() !== "");
}

/** Whether the field has a value a form can use. */
export function fieldHasValue(field: Pick<DocumentField, "value">): boolean {
  return typeof field.value === "string" && field.value.trim() !== "";
}

/** Whether every field has a value: never for a document without fields. */
export function allFieldsFilled(fields: readonly Pick<DocumentField, "value">[]): boolean {
  return fields.length > 0 && fields.every(fieldHasValue);
}
