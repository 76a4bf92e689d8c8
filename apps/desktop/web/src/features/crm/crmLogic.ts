// The CRM panel's rules: the cached proposal, the undo window, labels and the apply toast.
import { readStored, removeStored, userStorageKey, writeStored } from "../../lib/storage";

export interface IntegrationWrite {
  id: string;
  connector_id: string;
  intent_kind: string;
  status: "applied" | "failed" | "undone" | string;
  external_url: string | null;
  reversible: boolean;
  undo_expires_at: string | null;
  created_at: string;
}

export interface CrmProposal {
  proposed: { description?: unknown }[];
  intents: unknown[];
}

/**
 * The proposed items worth showing: objects only. The list comes from the backend or from
 * local storage, and one element that is not an object (null, a number, a list) must not
 * break the panel.
 */
export function proposalItems(list: readonly unknown[]): { description?: unknown }[] {
  return list.filter((item): item is { description?: unknown } => typeof item === "object" && item !== null && !Array.isArray(item));
}

/** A proposal is one user's: another user on this machine never sees or applies it. */
export const proposalCacheKey = (meetingId: string, userId: string) => userStorageKey(`velmor.crm_proposal.${meetingId}`, userId);

/** A cached proposal counts only when both lists are arrays. */
export function readCachedProposal(meetingId: string, userId: string): CrmProposal | null {
  try {
    const raw = readStored(proposalCacheKey(meetingId, userId));
    if (!raw) return null;
    const value = JSON.parse(raw) as Partial<CrmProposal> | null;
    if (!value || !Array.isArray(value.proposed) || !Array.isArray(value.intents)) return null;
    return { proposed: proposalItems(value.proposed), intents: value.intents };
  } catch {
    return null;
  }
}

/** A full or unavailable storage only costs a new proposal next time. */
export function writeCachedProposal(meetingId: string, userId: string, proposal: CrmProposal): void {
  writeStored(proposalCacheKey(meetingId, userId), JSON.stringify(proposal));
}

export function dropCachedProposal(meetingId: string, userId: string): void {
  removeStored(proposalCacheKey(meetingId, userId));
}

export function isUndoable(write: IntegrationWrite, now: Date = new Date()): boolean {
  if (write.status !== "applied" || !write.reversible || !write.undo_expires_at) return false;
  return new Date(write.undo_expires_at).getTime() > now.getTime();
}

const INTENT_LABELS: Record<string, string> = {
  log_activity: "Logged activity",
  upsert_contact: "Saved contact",
  upsert_company: "Saved company",
  update_deal: "Updated deal",
  create_deal: "Created deal",
};
export const intentLabel = (kind: string) => INTENT_LABELS[kind] ?? kind;

export const proposalDescription = (item: { description?: unknown }) =>
  typeof item.description === "string" ? item.description : "";

const updates = (n: number) => `${n} ${n === 1 ? "update" : "updates"}`;

/**
 * The toast after confirming: success only when some write applied; when none did, it
 * names the failures instead of claiming the CRM was updated.
 */
export function applyToast(results: { status?: unknown; error?: unknown; intent_kind?: unknown }[]): {
  variant: "success" | "warning" | "error";
  title: string;
  description: string;
} {
  const applied = results.filter((r) => r.status === "applied").length;
  const failed = results.length - applied;
  if (applied > 0) {
    const failures = failed > 0 ? `, ${failed} failed` : "";
    return { variant: "success", title: "CRM updated", description: `${updates(applied)} applied${failures}. Undo within 5 minutes below.` };
  }
  if (results.length === 0) return { variant: "warning", title: "Nothing was written to your CRM", description: "The CRM answered without any update." };
  const reasons = results
    .map((r) => {
      const what = typeof r.intent_kind === "string" ? intentLabel(r.intent_kind) : "Update";
      return typeof r.error === "string" && r.error ? `${what}: ${r.error}` : what;
    })
    .join(" · ");
  return { variant: "error", title: `${updates(failed)} failed`, description: `Nothing was written to your CRM. ${reasons}` };
}

export const proposalCountText = (n: number) =>
  `${updates(n)} from this meeting, ready for your review. Nothing is written until you confirm.`;
