// The mail functions of the user's connected Google or Outlook account, played by the
// stand-in: a send is checked as the provider would (a connection whose grant covers
// sending, attachments the user may read, at most 25 MiB each) and kept in an outbox the
// test reads back; the Gmail signature is the one on the Google connection's row
// (`signature_text`, `signature_html`). Without a connection of that provider they answer
// nothing, and the call goes on to a script or the backend's own answer.
import type { Database } from "./database";
import type { StorageService } from "./storage";
import type { Row, ScriptedCall, ScriptedResponse } from "./types";

const CONNECTIONS = "external_calendar_connections_public";
const MAX_ATTACHMENT_BYTES = 25 * 1024 * 1024;

export interface SentAttachment {
  name: string;
  mime_type: string;
  size: number;
  /** The stored document or fill it came from, when it did. */
  document_id?: string;
  fill_id?: string;
}

/** What the stand-in was asked to send. */
export interface SentMessage {
  provider: "google" | "outlook";
  from: string;
  to: string[];
  cc: string[];
  bcc: string[];
  subject: string;
  body: string;
  meeting_id: string | null;
  attachments: SentAttachment[];
}

const PROVIDERS: Record<string, { provider: "google" | "outlook"; grant: (scopes: string[]) => boolean }> = {
  "gmail-send": { provider: "google", grant: (scopes) => scopes.some((scope) => scope.includes("gmail.send")) },
  "outlook-send-mail": { provider: "outlook", grant: (scopes) => scopes.includes("Mail.Send") },
  "gmail-signature": { provider: "google", grant: (scopes) => scopes.some((scope) => scope.includes("gmail.settings.basic")) },
};

const fail = (status: number, message: string, code?: string): ScriptedResponse => ({
  status,
  json: { error: code ? { code, message } : { message } },
});

const list = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : typeof value === "string" ? [value] : [];

export class MailService {
  readonly outbox: SentMessage[] = [];

  constructor(
    private readonly db: Database,
    private readonly storage: StorageService,
  ) {}

  reset(): void {
    this.outbox.length = 0;
  }

  /** The answer of a mail function, or undefined when the stand-in does not play this one. */
  answer(call: ScriptedCall): ScriptedResponse | undefined {
    const kind = PROVIDERS[call.name];
    if (!kind || !call.userId) return undefined;
    const userId = call.userId;
    const connection = this.db
      .select(CONNECTIONS, { kind: "service" }, (row) => row.provider === kind.provider && (row.user_id ?? userId) === userId)
      .at(0);
    if (!connection) return undefined;
    const scopes = list(connection.scopes);
    if (!kind.grant(scopes)) return fail(412, "The connection lost its permissions. Reconnect it.", "precondition_failed");
    const from = String(connection.external_email ?? "");
    if (call.name === "gmail-signature") {
      return { json: { signature_text: connection.signature_text ?? null, signature_html: connection.signature_html ?? null, from } };
    }
    const body = (call.body && typeof call.body === "object" ? call.body : {}) as Row;
    const to = list(body.to);
    if (to.length === 0) return fail(400, "No recipient");
    const attachments: SentAttachment[] = [];
    for (const input of Array.isArray(body.attachments) ? (body.attachments as Row[]) : []) {
      const attachment = this.attachment(input, userId);
      if (typeof attachment === "string") return fail(400, attachment);
      if (attachment.size > MAX_ATTACHMENT_BYTES) return fail(413, `${attachment.name} is larger than 25 MB`);
      attachments.push(attachment);
    }
    this.outbox.push({
      provider: kind.provider,
      from,
      to,
      cc: list(body.cc),
      bcc: list(body.bcc),
      subject: String(body.subject ?? ""),
      body: String(body.body ?? ""),
      meeting_id: typeof body.meeting_id === "string" ? body.meeting_id : null,
      attachments,
    });
    const reply: Row = { from };
    if (kind.provider === "google") reply.gmail_message_id = `standin-${this.outbox.length}`;
    return { json: reply };
  }

  /** An attachment input as what would be attached, or why it cannot be. */
  private attachment(input: Row, userId: string): SentAttachment | string {
    const caller = { kind: "user", userId } as const;
    if (typeof input.document_id === "string") {
      const document = this.db.select("documents", caller, (row) => row.id === input.document_id).at(0);
      const object = document && this.storedObject(document.storage_path);
      if (!document || !object) return `Document ${input.document_id} not found`;
      const name = String(document.name ?? "Document");
      return { name, mime_type: object.contentType, size: object.data.length, document_id: input.document_id };
    }
    if (typeof input.fill_id === "string") {
      const fill = this.db.select("document_fills", caller, (row) => row.id === input.fill_id).at(0);
      const object = fill && this.storedObject(fill.filled_storage_path);
      if (!fill || !object) return `Filled document ${input.fill_id} not found`;
      return { name: "Filled document", mime_type: object.contentType, size: object.data.length, fill_id: input.fill_id };
    }
    if (typeof input.name === "string" && typeof input.data === "string") {
      return { name: input.name, mime_type: String(input.mime_type ?? ""), size: Buffer.from(input.data, "base64").length };
    }
    return "Unreadable attachment";
  }

  private storedObject(path: unknown) {
    return typeof path === "string" ? this.storage.objects("documents")[path] : undefined;
  }
}
