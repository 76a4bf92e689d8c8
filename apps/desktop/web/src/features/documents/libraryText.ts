// Texts and filters of the library and the document page.
import { normalizeDocumentFields, type DocumentRecord } from "./types";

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
