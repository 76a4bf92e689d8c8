// Texts and filters of the library and the document page.
import { documentStateLook } from "./components/DocumentStateBadge";
import { fieldHasValue, normalizeDocumentFields, type DocumentRecord } from "./types";

/** Documents whose name or summary holds the trimmed query, case-blind. */
export function searchDocuments(documents: readonly DocumentRecord[], query: string): DocumentRecord[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [...documents];
  return documents.filter(
    (document) => document.name.toLowerCase().includes(needle) || (document.summary_text ?? "").toLowerCase().includes(needle),
  );
}

export function fieldCount(document: Pick<DocumentRecord, "fields">): number {
  return normalizeDocumentFields(document.fields).length;
}

/** The description of the "Document analyzed" toast. */
export function uploadedText(document: DocumentRecord): string {
  return document.usage === "context"
    ? `${document.name} · added to your business context`
    : `${document.name} · ${fieldCount(document)} fields detected`;
}

/** "· 1 thing to clarify before sending", "· 3 things to clarify before sending". */
export function clarifyText(count: number): string {
  return `· ${count} ${count === 1 ? "thing" : "things"} to clarify before sending`;
}

/** A document's size as the pages show it: "<whole kibibytes> KB". */
export function documentSizeLabel(bytes: number | null | undefined): string {
  return `${Math.round((bytes ?? 0) / 1024)} KB`;
}

/**
 * The toast after saving the fields, from the row as written: only a document the save made
 * "filled" is called fully filled; one without fields, or one whose state the save kept
 * (a failed analysis, say), says which state it is in.
 */
export function savedFieldsToast(row: Pick<DocumentRecord, "state" | "fields">): [title: string, description: string] {
  if (row.state === "filled") return ["All fields saved", "Document is fully filled."];
  const missing = normalizeDocumentFields(row.fields).filter((field) => !fieldHasValue(field)).length;
  if (missing > 0) return ["Fields saved", `${missing} still need a value.`];
  return ["Fields saved", `Document state: ${documentStateLook(row.state).label}.`];
}
