// Whether the signed-in user has accepted the current version of every legal document.
import { BackendClient } from "../../backend/client";
import { createGateTrigger } from "../../stores/gateTrigger";
import { legalDocuments } from "./legalDocuments";

/** LegalGateTrigger: bumped when the user records new acceptances. */
export const useLegalGateTrigger = createGateTrigger();

export type LegalGateState = "passed" | "missing";

export interface LegalAcceptanceRow {
  document_type: string;
  document_version: string;
  accepted_at: string | null;
}

/**
 * Passed when, for every document, the newest acceptance is of its current version: an
 * older acceptance of the current version no longer counts once a newer row of another
 * version exists.
 */
export function legalGateState(rows: readonly LegalAcceptanceRow[]): LegalGateState {
  const newestFirst = [...rows].sort((a, b) => String(b.accepted_at ?? "").localeCompare(String(a.accepted_at ?? "")));
  const newestVersion = new Map<string, string>();
  for (const row of newestFirst) {
    if (!newestVersion.has(row.document_type)) newestVersion.set(row.document_type, row.document_version);
  }
  return legalDocuments.every((document) => newestVersion.get(document.type) === document.version) ? "passed" : "missing";
}

/** The gate's answer for `userId`; acceptances that cannot be read count as missing. */
export async function checkLegalGate(userId: string): Promise<LegalGateState> {
  try {
    const { data, error } = await BackendClient.from("legal_acceptances")
      .select("document_type, document_version, accepted_at")
      .eq("user_id", userId)
      .order("accepted_at", { ascending: false });
    if (error) {
      console.warn("legal: couldn't read the acceptances:", error.message);
      return "missing";
    }
    return legalGateState((data ?? []) as LegalAcceptanceRow[]);
  } catch (error) {
    console.warn("legal: couldn't read the acceptances:", error);
    return "missing";
  }
}
