// One-off background jobs after sign-in: the hardware probe and the embeddings backfill.
import { loadBackendClient } from "../../backend/lazyClient";
import { isDesktopShell, NativeBridge } from "../../native";
import { isProbeFresh } from "./reminderRules";

/**
 * Measures the machine and stores the score on the profile unless a fresh one is there.
 * The score is `userId`'s: once `current` no longer holds (another user signed in), the
 * rest is dropped and nothing is written under the next user's session.
 */
export async function probeHardwareOnce(userId: string, current: () => boolean): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const backend = await loadBackendClient();
    const { data, error } = await backend.from("profiles").select("metadata").eq("id", userId).maybeSingle();
    if (error || !current()) return;
    const metadata = ((data as { metadata?: unknown } | null)?.metadata ?? {}) as Record<string, unknown>;
    if (isProbeFresh(metadata.hw_score, Date.now())) return;
    let probe;
    try {
      probe = await NativeBridge.runHardwareProbe();
    } catch (invokeError) {
      console.warn("hw_probe invoke failed:", invokeError);
      return;
    }
    if (!probe || !current()) return;
    const { error: writeError } = await backend
      .from("profiles")
      .update({ metadata: { ...metadata, hw_score: probe } })
      .eq("id", userId);
    if (writeError) throw writeError;
  } catch (failure) {
    console.warn("hw_probe failed (non-fatal):", failure);
  }
}

export const MAX_BACKFILL_CALLS = 50;
/** The users whose backfill ran to its end on this page. */
const backfilledFor = new Set<string>();

/**
 * Fills in missing meeting embeddings in batches, once per user per page load; failures
 * are ignored. The batches are the user's: once `current` no longer holds (another user
 * signed in) the rest is dropped, and the user's next sign-in starts it again.
 */
export async function backfillEmbeddingsOnce(userId: string, current: () => boolean = () => true): Promise<void> {
  if (backfilledFor.has(userId)) return;
  backfilledFor.add(userId);
  for (let call = 0; call < MAX_BACKFILL_CALLS; call++) {
    if (!current()) {
      backfilledFor.delete(userId);
      return;
    }
    try {
      const { data, error } = await (await loadBackendClient()).functions.invoke("backfill-meeting-embeddings", { body: {} });
      if (error || !data || (data as { has_more?: unknown }).has_more !== true) return;
    } catch {
      return;
    }
  }
}
