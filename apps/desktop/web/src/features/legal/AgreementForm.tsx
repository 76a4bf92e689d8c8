import { useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Button, Spinner } from "../../ui";
import { LegalDocumentCards, allLegalDocumentsTicked, type LegalTicks } from "./LegalDocumentCards";
import { legalConsentLabels, legalDocuments } from "./legalDocuments";
import { recordAgreement, type LegalContext } from "./legalRecords";

/**
 * The documents with their checkboxes and "Agree and continue": records the acceptances
 * and the recording-consent attestation, and goes on only when both were kept.
 */
export function AgreementForm({
  context,
  source,
  failureToast,
  onAgreed,
}: {
  context: LegalContext;
  /** Where the attestation says it was given. */
  source: string;
  failureToast: "warning" | "error";
  onAgreed: () => void;
}) {
  const [ticks, setTicks] = useState<LegalTicks>({});
  const [saving, setSaving] = useState(false);

  async function agree() {
    setSaving(true);
    try {
      await recordAgreement({
        types: legalDocuments.map((document) => document.type),
        context,
        consentText: legalConsentLabels.recording_consent_notice,
        source,
      });
    } catch (error) {
      Toasts[failureToast]("Couldn't record your agreement", errorMessage(error));
      setSaving(false);
      return;
    }
    setSaving(false);
    onAgreed();
  }

  return (
    <>
      <LegalDocumentCards
        ticks={ticks}
        disabled={saving}
        onTick={(type, ticked) => setTicks((current) => ({ ...current, [type]: ticked }))}
      />
      <footer className="mt-4 flex items-center justify-between gap-4">
        <p className="text-xs text-muted-foreground">Your acceptance is logged with a timestamp.</p>
        <Button onClick={() => void agree()} disabled={!allLegalDocumentsTicked(ticks) || saving}>
          {saving && <Spinner className="mr-2" />}
          Agree and continue
        </Button>
      </footer>
    </>
  );
}
