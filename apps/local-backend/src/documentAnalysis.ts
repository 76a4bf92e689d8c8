// The backend function "analyze-document" without a model: it reads the stored file and
// answers the same result for the same file. A PDF's form fields (their "/T (name)" entries)
// become the document's fields; a file that is not what its format says fails the analysis.
import type { Database } from "./database";
import type { StorageService } from "./storage";
import type { Row, ScriptedCall, ScriptedResponse } from "./types";

const SERVICE = { kind: "service" } as const;

function failure(status: number, message: string): ScriptedResponse {
  return { status, json: { error: { message } } };
}

/** "client_email" → "Client email". */
function labelOf(widgetName: string): string {
  const words = widgetName.replace(/[_\-.]+/g, " ").replace(/([a-z])([A-Z])/g, "$1 $2").trim().toLowerCase();
  return words ? words.charAt(0).toUpperCase() + words.slice(1) : "Untitled";
}

function typeOf(label: string): string {
  const text = label.toLowerCase();
  if (text.includes("email")) return "email";
  if (text.includes("date")) return "date";
  if (text.includes("sign")) return "signature";
  if (/amount|price|fee|total/.test(text)) return "currency";
  return "text";
}

function audienceOf(label: string): string {
  const text = label.toLowerCase();
  if (/^(recipient|client|counterparty)\b/.test(text)) return "recipient";
  if (text.startsWith("either")) return "either";
  return "self";
}

/** The unique form-field names of a PDF, in file order. */
function pdfFieldNames(text: string): string[] {
  const names = [...text.matchAll(/\/T\s*\(([^)]*)\)/g)].map((match) => match[1].trim()).filter(Boolean);
  return [...new Set(names)];
}

export function analyzeDocument(db: Database, storage: StorageService, call: ScriptedCall): ScriptedResponse {
  if (!call.userId) return failure(401, "Not signed in");
  const id = (call.body as { document_id?: unknown } | null)?.document_id;
  const caller = { kind: "user", userId: call.userId } as const;
  const document = db.select("documents", caller, (row) => row.id === id)[0];
  if (!document) return failure(404, "Document not found");
  const matchesId = (row: Row) => row.id === id;
  db.update("documents", SERVICE, matchesId, { state: "analyzing", last_error: null });
  const fail = (message: string) => {
    db.update("documents", SERVICE, matchesId, { state: "failed", last_error: message });
    return failure(422, message);
  };

  const path = String(document.storage_path ?? "");
  const file = storage.objects("documents")[path];
  if (!file) return fail("The file isn't stored yet.");
  const text = file.data.toString("latin1");
  const isPdf = document.format !== "docx";
  if (isPdf && !text.startsWith("%PDF-")) return fail("This file is not a readable PDF.");
  if (!isPdf && !text.startsWith("PK")) return fail("This file is not a readable Word document.");

  const fields = (isPdf ? pdfFieldNames(text) : []).map((widgetName) => {
    const label = labelOf(widgetName);
    return {
      label,
      description: null,
      type: typeOf(label),
      audience: audienceOf(label),
      value: null,
      inferred_value: null,
      inferred_source: null,
      needs_input: true,
      source_quote: null,
      position: null,
      widget_name: widgetName,
    };
  });
  const name = String(document.name ?? "Document");
  const kind = isPdf ? "PDF" : "Word document";
  const summary = fields.length
    ? `${name}: a ${kind} with ${fields.length} fillable field${fields.length === 1 ? "" : "s"} (${fields.map((f) => f.label).join(", ")}).`
    : `${name}: a ${kind} without fillable fields.`;
  const questions = fields.filter((field) => field.audience === "recipient").map((field) => `What is the recipient's ${field.label.toLowerCase()}?`);
  const scanned = isPdf && !text.includes("/Font") && text.includes("/Image");

  db.update("documents", SERVICE, matchesId, {
    state: "analyzed",
    summary_text: summary,
    business_context_summary: document.usage === "context" ? `Business context from ${name}.` : null,
    fields,
    questions,
    pdf_is_scanned: scanned,
    last_error: null,
  });
  return { json: { document_id: id, state: "analyzed", field_count: fields.length } };
}
