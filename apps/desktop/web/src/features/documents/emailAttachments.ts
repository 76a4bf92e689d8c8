// What the e-mail composer offers as attachments: stored documents and filled forms, and
// the MIME type and base64 text of a local file.
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { PENDING_STORAGE_PATH } from "./types";

/** The largest attachment the composer sends: 25 MiB. */
export const ATTACHMENT_SIZE_LIMIT = 26_214_400;

export type EmailAttachmentOption =
  | { key: string; kind: "fill"; id: string; name: string; fromThisMeeting: boolean; input: { fill_id: string } }
  | { key: string; kind: "document"; id: string; name: string; fromThisMeeting: boolean; input: { document_id: string } };

interface StoredDocumentRow {
  id: string;
  name: string | null;
  meeting_id: string | null;
  created_at: string;
}

interface FilledRow {
  id: string;
  template_document_id: string | null;
  counterparty_name: string | null;
  filled_storage_path: string;
  state: string;
  meeting_id: string | null;
  created_at: string;
}

function fillName(fill: FilledRow, documents: readonly StoredDocumentRow[]): string {
  const template = fill.template_document_id ? documents.find((document) => document.id === fill.template_document_id) : undefined;
  const base = template ? template.name || "Document" : "Filled document";
  return fill.counterparty_name ? `${base} — ${fill.counterparty_name}` : base;
}

/**
 * The stored documents and the rendered fills the user can attach, fills first; with a
 * meeting, that meeting's items come before all others (each group keeps its order).
 */
export async function listEmailAttachments(meetingId?: string | null): Promise<EmailAttachmentOption[]> {
  // Both lists are read whole: a long-used library outgrows what one request answers.
  const [documentsRead, fillsRead] = await Promise.allSettled([
    readAllRows<StoredDocumentRow>((from, to) =>
      BackendClient.from("documents")
        .select("id, name, meeting_id, created_at")
        .neq("storage_path", PENDING_STORAGE_PATH)
        .order("created_at", { ascending: false })
        .order("id", { ascending: true })
        .range(from, to),
    ),
    readAllRows<FilledRow>((from, to) =>
      BackendClient.from("document_fills")
        .select("id, template_document_id, counterparty_name, filled_storage_path, state, meeting_id, created_at")
        .eq("state", "filled")
        .not("filled_storage_path", "is", null)
        .order("created_at", { ascending: false })
        .order("id", { ascending: true })
        .range(from, to),
    ),
  ]);
  if (documentsRead.status === "rejected") throw new Error(`Couldn't load documents: ${errorMessage(documentsRead.reason)}`);
  // Without the fills the picker would offer a blank template where its filled copy belongs.
  if (fillsRead.status === "rejected") throw new Error(`Couldn't load filled documents: ${errorMessage(fillsRead.reason)}`);
  const documents = documentsRead.value;
  const fills = fillsRead.value;
  const fromThisMeeting = (itemMeeting: string | null) => Boolean(meetingId) && itemMeeting === meetingId;

  const options: EmailAttachmentOption[] = [
    ...fills.map((fill) => ({
      key: `fill:${fill.id}`,
      kind: "fill" as const,
      id: fill.id,
      name: fillName(fill, documents),
      fromThisMeeting: fromThisMeeting(fill.meeting_id),
      input: { fill_id: fill.id },
    })),
    ...documents.map((document) => ({
      key: `document:${document.id}`,
      kind: "document" as const,
      id: document.id,
      name: document.name || "Document",
      fromThisMeeting: fromThisMeeting(document.meeting_id),
      input: { document_id: document.id },
    })),
  ];
  return [...options.filter((option) => option.fromThisMeeting), ...options.filter((option) => !option.fromThisMeeting)];
}

const MIME_TYPES: Record<string, string> = {
  pdf: "application/pdf",
  doc: "application/msword",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  xls: "application/vnd.ms-excel",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  ppt: "application/vnd.ms-powerpoint",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  txt: "text/plain",
  csv: "text/csv",
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  zip: "application/zip",
};

/** The MIME type of a file by the extension of its name. */
export function attachmentMimeType(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  const extension = dot >= 0 ? fileName.slice(dot + 1).toLowerCase() : "";
  return Object.hasOwn(MIME_TYPES, extension) ? MIME_TYPES[extension] : "application/octet-stream";
}

/** Text is built in slices: one call per byte overflows the call stack on large files. */
const BASE64_SLICE_BYTES = 32_768;

/** Standard base64 of the bytes. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let start = 0; start < bytes.length; start += BASE64_SLICE_BYTES) {
    binary += String.fromCharCode(...bytes.subarray(start, start + BASE64_SLICE_BYTES));
  }
  return btoa(binary);
}
