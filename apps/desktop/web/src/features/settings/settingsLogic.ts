// The settings page's working parts that are plain logic: the echo-cancellation switch's
// storage, the export file's name, the delete request, the search-index catch-up loop,
// the two-step guard and the API-key preview's keys.
import { readStored, writeStored } from "../../lib/storage";

export const AEC_ENABLED_KEY = "velmor.aec_enabled";

/** On unless stored as "false". Read when a recording starts. */
export function isEchoCancellationEnabled(): boolean {
  return readStored(AEC_ENABLED_KEY) !== "false";
}

/** A storage failure only means the choice is not kept: the switch changes anyway. */
export function setEchoCancellationEnabled(enabled: boolean): void {
  writeStored(AEC_ENABLED_KEY, enabled ? "true" : "false");
}

/** "velmor-export-2026-01-05.json", by the UTC date. */
export function exportFileName(now: Date = new Date()): string {
  return `velmor-export-${now.toISOString().slice(0, 10)}.json`;
}

/** The body of "delete-account", or null while no address is known to confirm with. */
export function deleteAccountPayload(email: string | null | undefined): { confirm_email: string } | null {
  const address = (email ?? "").trim().toLowerCase();
  return address ? { confirm_email: address } : null;
}

export interface SearchIndexTotals {
  meetings: number;
  chunks: number;
  costUsd: number;
  /** No reply processed a meeting: nothing was behind. */
  alreadyComplete: boolean;
}

export interface BackfillReply {
  meetings_processed?: number;
  embeddings_inserted?: number;
  tokens_used?: number;
  vendor_cost_usd?: number;
  has_more?: boolean;
}

export const MAX_BACKFILL_CALLS = 50;

/**
 * Calls "backfill-meeting-embeddings" until it has nothing more, at most 50 times, adding
 * up what each call did. A failed call or an empty reply throws.
 */
export async function runSearchIndexCatchUp(
  call: () => Promise<BackfillReply | null>,
  onProgress: (totals: SearchIndexTotals) => void = () => {},
): Promise<SearchIndexTotals> {
  const totals: SearchIndexTotals = { meetings: 0, chunks: 0, costUsd: 0, alreadyComplete: true };
  for (let calls = 0; calls < MAX_BACKFILL_CALLS; calls++) {
    const reply = await call();
    if (!reply) throw new Error("Unknown error");
    const meetings = reply.meetings_processed ?? 0;
    totals.meetings += meetings;
    totals.chunks += reply.embeddings_inserted ?? 0;
    totals.costUsd += reply.vendor_cost_usd ?? 0;
    if (meetings > 0) totals.alreadyComplete = false;
    onProgress({ ...totals });
    if (!reply.has_more) break;
  }
  return totals;
}

/** Two-step verification is required: the last method cannot go. */
export function canRemoveTwoStepMethod(methodCount: number): boolean {
  return methodCount > 1;
}

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

function randomBase36(length: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  return Array.from(bytes, (byte) => BASE36[byte % 36]).join("");
}

/** A key of the preview's form: "VELMOR_SK_" and 10 and 4 random characters. */
export function generateApiKey(): string {
  return `velmor_sk_${randomBase36(10)}_${randomBase36(4)}`.toUpperCase();
}

/** The key's first 17 characters, "…" and its last 4. */
export function apiKeyPreview(key: string): string {
  return `${key.slice(0, 17)}…${key.slice(-4)}`;
}
