// The backend calls of e-mail: sending, the sending capabilities, the Gmail signature,
// recipient suggestions, and e-mail learning (preferences, ingest, history sweep, extraction).
import { BackendClient } from "../../backend/client";
import { postFunctionJson } from "../../backend/functions";
import { readProviderError, readProviderErrorText } from "../../backend/providerErrors";
import { useAuthStore } from "../../stores/authStore";

export type MailProvider = "google" | "outlook";

/** How an attachment travels to the send functions. */
export type AttachmentInput = { document_id: string } | { fill_id: string } | { name: string; mime_type: string; data: string };

export interface OutgoingEmail {
  provider: MailProvider;
  to: string[];
  cc: string[];
  bcc: string[];
  subject: string;
  body: string;
  meetingId?: string | null;
  attachments: AttachmentInput[];
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const record = (value: unknown) => (value && typeof value === "object" ? (value as Record<string, unknown>) : {});

/** Sends through the user's own account; fails with `EdgeNotConnectedError` when it needs a reconnect. */
export async function sendEmail(email: OutgoingEmail): Promise<{ from: string; gmail_message_id?: string }> {
  const body: Record<string, unknown> = {
    to: email.to.length === 1 ? email.to[0] : email.to,
    subject: email.subject,
    body: email.body,
    meeting_id: email.meetingId ?? null,
  };
  if (email.cc.length > 0) body.cc = email.cc;
  if (email.bcc.length > 0) body.bcc = email.bcc;
  if (email.attachments.length > 0) body.attachments = email.attachments;
  // The message travels as a blob of its JSON: attachments make it tens of megabytes, and
  // a text or array body that large holds the page up while the browser copies it out.
  const { data, error } = await BackendClient.functions.invoke(email.provider === "google" ? "gmail-send" : "outlook-send-mail", {
    body: new Blob([JSON.stringify(body)], { type: "application/json" }),
    headers: { "Content-Type": "application/json" },
  });
  if (error) throw await readProviderError(error);
  const reply = record(data);
  const sent: { from: string; gmail_message_id?: string } = { from: text(reply.from) };
  if (typeof reply.gmail_message_id === "string") sent.gmail_message_id = reply.gmail_message_id;
  return sent;
}

/** Which providers may send now (provider → boolean); empty when it cannot be told. */
export async function fetchSendCapabilities(refresh: boolean): Promise<Partial<Record<MailProvider, boolean>>> {
  try {
    const { data, error } = await BackendClient.functions.invoke("email-send-capabilities", { body: { refresh } });
    if (error || !data) return {};
    const providers = record(record(data).providers);
    const answer: Partial<Record<MailProvider, boolean>> = {};
    for (const [provider, allowed] of Object.entries(providers)) {
      if ((provider === "google" || provider === "outlook") && typeof allowed === "boolean") answer[provider] = allowed;
    }
    return answer;
  } catch {
    return {};
  }
}

export interface GmailSignature {
  signatureText: string;
  signatureHtml: string;
  from: string;
}

export async function fetchGmailSignature(): Promise<GmailSignature> {
  const { data, error } = await BackendClient.functions.invoke("gmail-signature", { body: {} });
  if (error) throw await readProviderError(error);
  const reply = record(data);
  return { signatureText: text(reply.signature_text), signatureHtml: text(reply.signature_html), from: text(reply.from) };
}

export interface RecipientSuggestion {
  email: string;
  displayName: string | null;
  source: string;
}

/** People the user has written to or met, best first; none when they cannot be read. */
export async function suggestRecipients(query: string, limit = 8): Promise<RecipientSuggestion[]> {
  try {
    const { data, error } = await BackendClient.rpc("suggest_recipients", { p_query: query, p_limit: limit });
    if (error || !Array.isArray(data)) return [];
    return (data as unknown[])
      .map(record)
      .filter((row) => typeof row.email === "string" && row.email)
      .map((row) => ({ email: row.email as string, displayName: text(row.display_name) || null, source: text(row.source) }));
  } catch {
    return [];
  }
}

export interface EmailIngestPrefs {
  enabled: boolean;
  since_days: number;
  last_manual_sync_at: string | null;
}

export const DEFAULT_INGEST_PREFS: EmailIngestPrefs = { enabled: false, since_days: 90, last_manual_sync_at: null };

function signedInUserId(): string {
  const id = useAuthStore.getState().user?.id;
  if (!id) throw new Error("Not signed in.");
  return id;
}

export async function readEmailIngestPrefs(): Promise<EmailIngestPrefs> {
  const userId = signedInUserId();
  const { data, error } = await BackendClient.from("email_ingest_prefs")
    .select("enabled, since_days, last_manual_sync_at")
    .eq("user_id", userId)
    .maybeSingle();
  if (error) throw new Error(error.message);
  if (!data) return { ...DEFAULT_INGEST_PREFS };
  const row = record(data);
  return {
    enabled: row.enabled === true,
    since_days: typeof row.since_days === "number" ? row.since_days : DEFAULT_INGEST_PREFS.since_days,
    last_manual_sync_at: typeof row.last_manual_sync_at === "string" ? row.last_manual_sync_at : null,
  };
}

export async function saveEmailIngestPrefs(enabled: boolean, sinceDays?: number): Promise<void> {
  const row: Record<string, unknown> = { user_id: signedInUserId(), enabled, updated_at: new Date().toISOString() };
  if (sinceDays !== undefined) row.since_days = sinceDays;
  const { error } = await BackendClient.from("email_ingest_prefs").upsert(row, { onConflict: "user_id" });
  if (error) throw new Error(error.message);
}

async function invokeLearning(name: string): Promise<Record<string, unknown>> {
  const { data, error } = await BackendClient.functions.invoke(name, { body: {} });
  if (error) throw new Error((await readProviderErrorText(error)).text);
  return record(data);
}

export interface IngestResult {
  provider: string;
  emails: number;
  reason: string | null;
}

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const results = (reply: Record<string, unknown>) => (Array.isArray(reply.results) ? reply.results.map(record) : []);

/** Reads new mail of the connected mailboxes into the knowledge base. */
export async function runEmailIngest(): Promise<IngestResult[]> {
  return results(await invokeLearning("email-ingest")).map((row) => ({
    provider: text(row.provider),
    emails: count(row.emails),
    reason: typeof row.reason === "string" ? row.reason : null,
  }));
}

export interface BackfillResult {
  backfillComplete: boolean;
  kept: number;
  scanned: number;
}

/** One batch of the mailbox's older history. */
export async function runEmailBackfillSweep(): Promise<BackfillResult[]> {
  return results(await invokeLearning("email-backfill-sweep")).map((row) => ({
    backfillComplete: row.backfillComplete === true,
    kept: count(row.kept),
    scanned: count(row.scanned),
  }));
}

/** Turns read mail into knowledge, one batch. */
export async function extractEmailKnowledge(): Promise<{ skipped: boolean; emails_processed: number }> {
  const reply = record(await postFunctionJson<unknown>("email-extract", {}));
  return { skipped: reply.skipped === true, emails_processed: count(reply.emails_processed) };
}
