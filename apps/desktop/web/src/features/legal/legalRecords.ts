// The records of what a user accepted: one row per document, and the recording-consent
// attestation. The acceptances decide the legal gate, so losing them stops the user; the
// attestation is evidence beside them, and losing it is logged, not held against the user.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { currentLegalVersion } from "./legalDocuments";

export type LegalContext = "onboarding" | "reaccept";

export type ConsentResult = { ok: true } | { ok: false; error: string };

async function currentUserId(): Promise<string | null> {
  const { data } = await BackendClient.auth.getUser();
  return data.user?.id ?? null;
}

function userAgent(): string | null {
  const agent = typeof navigator === "undefined" ? "" : navigator.userAgent;
  return agent ? agent.slice(0, 400) : null;
}

/** Inserts one acceptance per document type in one call; throws when the insert fails. */
export async function recordLegalAcceptance(types: readonly string[], context: LegalContext = "onboarding"): Promise<void> {
  const userId = await currentUserId();
  if (!userId || types.length === 0) return;
  const agent = userAgent();
  const { error } = await BackendClient.from("legal_acceptances").insert(
    types.map((type) => ({
      user_id: userId,
      document_type: type,
      document_version: currentLegalVersion(type),
      context,
      user_agent: agent,
    })),
  );
  if (error) throw new Error(`Couldn't record agreement: ${error.message}`);
}

export interface ConsentAttestation {
  meetingId?: string;
  scope: string;
  captureSystemAudio?: boolean;
  attestedText?: string;
  jurisdictionNotes?: Record<string, unknown>;
}

/** Records a consent attestation; answers a value, never throws. */
export async function recordConsentAttestation(attestation: ConsentAttestation): Promise<ConsentResult> {
  try {
    const userId = await currentUserId();
    if (!userId) return { ok: false, error: "not signed in" };
    const { error } = await BackendClient.from("consent_attestations").insert({
      user_id: userId,
      meeting_id: attestation.meetingId ?? null,
      scope: attestation.scope,
      capture_system_audio: attestation.captureSystemAudio ?? null,
      attested_text: attestation.attestedText ?? null,
      jurisdiction_notes: attestation.jurisdictionNotes ?? {},
    });
    return error ? { ok: false, error: error.message } : { ok: true };
  } catch (error) {
    return { ok: false, error: errorMessage(error) };
  }
}

/**
 * Records the acceptance of every listed document, then the recording-consent attestation.
 * Throws when the acceptances are not kept. A lost attestation is only logged: by then the
 * acceptances are written and the gate passes, so stopping would protect nothing and every
 * retry would write the acceptances again.
 */
export async function recordAgreement(options: {
  types: readonly string[];
  context: LegalContext;
  consentText: string;
  source: string;
}): Promise<void> {
  await recordLegalAcceptance(options.types, options.context);
  const consent = await recordConsentAttestation({
    scope: "onboarding",
    attestedText: options.consentText,
    jurisdictionNotes: { acknowledged_non_hipaa: true, source: options.source },
  });
  if (!consent.ok) console.error("consent attestation not recorded:", consent.error);
}
