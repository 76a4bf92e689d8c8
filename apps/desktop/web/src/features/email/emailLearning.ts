// E-mail learning: reading the user's mailbox into the knowledge base once they turn it on.
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { extractEmailKnowledge, runEmailBackfillSweep, runEmailIngest, saveEmailIngestPrefs, type IngestResult } from "./emailBackend";

/** Tells every e-mail learning panel to read the preferences again. */
export const EMAIL_PREFS_CHANGED_EVENT = "velmor:email-prefs-changed";

const MAX_EXTRACTION_ROUNDS = 3;

/** "Gmail", "Outlook", else the provider as the backend names it. */
export function mailboxName(provider: string): string {
  if (provider === "gmail" || provider === "google") return "Gmail";
  if (provider === "outlook") return "Outlook";
  return provider;
}

/** The mailboxes whose grant no longer covers reading, joined by " and "; null when none. */
export function needsReconsent(results: readonly IngestResult[]): string | null {
  const names = results.filter((result) => result.reason === "needs_reconsent").map((result) => mailboxName(result.provider));
  return names.length > 0 ? names.join(" and ") : null;
}

export function emailCount(n: number): string {
  return `${n} ${n === 1 ? "email" : "emails"}`;
}

/** Turns read mail into knowledge, a few batches, until there is nothing left; failures end it quietly. */
export async function drainEmailExtraction(): Promise<void> {
  for (let round = 0; round < MAX_EXTRACTION_ROUNDS; round++) {
    try {
      const reply = await extractEmailKnowledge();
      if (reply.skipped || reply.emails_processed === 0) return;
    } catch {
      return;
    }
  }
}

/** The first read of the mailbox after e-mail learning was turned on, reported in toasts. */
export async function runFirstEmailSync(): Promise<void> {
  try {
    const results = await runEmailIngest();
    const reconsent = needsReconsent(results);
    if (reconsent) {
      Toasts.warning(`Reconnect ${reconsent}`, "Reconnect to grant inbox read, then sync from Settings → Integrations.");
      return;
    }
    const total = results.reduce((sum, result) => sum + result.emails, 0);
    Toasts.success(
      "Brain updated",
      total > 0 ? `Pulled ${emailCount(total)} into your brain.` : "Email brain is on. Sync again anytime in Settings → Integrations.",
    );
    await drainEmailExtraction();
  } catch (error) {
    const message = errorMessage(error, "");
    Toasts.error(
      "Email sync failed",
      message ? `${message} Retry from Settings → Integrations → Sync now.` : "Try again from Settings → Integrations → Sync now.",
    );
  }
}

/** Turns e-mail learning on and starts the first sync in the background; reports its own failures. */
export async function enableEmailLearning(): Promise<void> {
  try {
    await saveEmailIngestPrefs(true);
  } catch (error) {
    Toasts.error("Couldn't enable email brain", errorMessage(error));
    return;
  }
  window.dispatchEvent(new Event(EMAIL_PREFS_CHANGED_EVENT));
  Toasts.info("Building your brain…", "Reading your inbox in the background — you can keep going.");
  void runFirstEmailSync();
}

/**
 * A manual sync: its status and, when a mailbox lost its read grant, a reconnect line;
 * `synced` tells whether the read mail should be drained into knowledge.
 */
export async function syncMailNow(): Promise<{ status: string; reconnect: string | null; synced: boolean }> {
  try {
    const results = await runEmailIngest();
    const reconsent = needsReconsent(results);
    const total = results.reduce((sum, result) => sum + result.emails, 0);
    return {
      status: total > 0 ? `Synced ${emailCount(total)} into your brain.` : "No new email to sync.",
      reconnect: reconsent && `Reconnect ${reconsent} to grant Velmor read access, then sync again.`,
      synced: true,
    };
  } catch (error) {
    return { status: errorMessage(error, "Email sync failed."), reconnect: null, synced: false };
  }
}

const MAX_IMPORT_ROUNDS = 8;

/**
 * Imports the mailbox's older history in batches, reporting the running count; the answer
 * is the closing status.
 */
export async function importMailHistory(onProgress: (status: string) => void): Promise<string> {
  let kept = 0;
  try {
    for (let round = 0; round < MAX_IMPORT_ROUNDS; round++) {
      const results = await runEmailBackfillSweep();
      kept += results.reduce((sum, result) => sum + result.kept, 0);
      onProgress(`Importing your history… ${emailCount(kept)} so far.`);
      const complete = results.length > 0 && results.every((result) => result.backfillComplete);
      const scanned = results.reduce((sum, result) => sum + result.scanned, 0);
      if (complete || scanned === 0) return `Done — your full mailbox is in your brain (${kept} imported).`;
    }
    return `Imported ${kept} older emails. Click "Import full history" again to keep going.`;
  } catch (error) {
    return errorMessage(error, "Couldn't import history.");
  }
}
