// The names a filled document is offered under when the user downloads it.
import type { DocumentFill } from "./fillTypes";
import { isWordFill } from "./fillTypes";

export type FillFileKind = "pdf" | "docx";

/** Letters A–Z, digits, "-", "_" and spaces survive; the rest goes; empty gives `fallback`. */
function plainName(text: string | null | undefined, fallback: string): string {
  const kept = (text ?? "").replace(/[^A-Za-z0-9 _-]/g, "").trim();
  return kept || fallback;
}

/**
 * "<template> — <counterparty> <date>.<ext>": the date is the first 10 characters of
 * `filled_at` (else `created_at`), "fill" when neither has any. The fill section always
 * suggests ".pdf" (the save step corrects it for Word files); the viewer names the kind.
 */
export function fillDownloadName(
  templateName: string | null | undefined,
  fill: Pick<DocumentFill, "counterparty_name" | "filled_at" | "created_at" | "filled_storage_path">,
  extension: "pdf" | "kind" = "pdf",
): string {
  const date = (fill.filled_at || fill.created_at || "").slice(0, 10) || "fill";
  const ext = extension === "kind" && isWordFill(fill) ? "docx" : "pdf";
  return `${plainName(templateName, "document")} — ${plainName(fill.counterparty_name, "fill")} ${date}.${ext}`;
}

/** The suggested name with the extension of the file's kind in place of any ".pdf"/".docx". */
export function nameForKind(suggested: string, kind: FillFileKind): string {
  return `${suggested.replace(/\.(pdf|docx)$/i, "")}.${kind}`;
}

export const SAVE_FILTERS: Record<FillFileKind, { name: string; extensions: string[] }> = {
  pdf: { name: "PDF", extensions: ["pdf"] },
  docx: { name: "Word Document", extensions: ["docx"] },
};
