// The filled instances of a template and the values captured live during a meeting, as the
// backend tables "document_fills" and "meeting_field_captures" hold them.
import { fieldHasValue, type DocumentField, type DocumentRecord } from "../documents";

export type FillState = "filling" | "filled" | "failed";

/** One filling of a template for one meeting's other party, with its own rendered file. */
export interface DocumentFill {
  id: string;
  template_document_id: string;
  meeting_id: string | null;
  counterparty_name: string | null;
  counterparty_email: string | null;
  fields: DocumentField[];
  /** "filling", "filled" or "failed"; any other text is shown as it is. */
  state: string;
  /** Path of the rendered file in the "documents" bucket (".pdf" or ".docx"). */
  filled_storage_path: string | null;
  filled_at: string | null;
  last_error: string | null;
  created_at: string;
}

/** A value found (or typed) for one variable of a running meeting's documents. */
export interface FieldCapture {
  id?: string;
  meeting_id: string;
  owner_id: string | null;
  var_key: string;
  label: string;
  field_type: string | null;
  audience: string | null;
  value: string;
  source_quote: string | null;
  captured_via: "ai" | "manual";
}

/** A document attached to a meeting, its fields read into their normalised form. */
export type AttachedDocument = Omit<DocumentRecord, "fields"> & { fields: DocumentField[] };

/** How many of the fields have a value. */
export function filledCount(fields: readonly Pick<DocumentField, "value">[]): number {
  return fields.filter(fieldHasValue).length;
}

/**
 * Whether the fill has a rendered file to view and download. A fill whose fields the user
 * completes by hand turns "filling" again, yet its file is still there and still wanted:
 * only a failed fill or one without a stored file has nothing to show.
 */
export function hasViewableFile(fill: Pick<DocumentFill, "state" | "filled_storage_path">): boolean {
  return !!fill.filled_storage_path && fill.state !== "failed";
}

/** A fill rendered as a Word document (else it is a PDF). */
export function isWordFill(fill: Pick<DocumentFill, "filled_storage_path">): boolean {
  return (fill.filled_storage_path ?? "").toLowerCase().endsWith(".docx");
}

/** Puts a fill first, replacing the entry with the same id. */
export function withFillFirst(fills: readonly DocumentFill[], fill: DocumentFill): DocumentFill[] {
  return [fill, ...fills.filter((other) => other.id !== fill.id)];
}
