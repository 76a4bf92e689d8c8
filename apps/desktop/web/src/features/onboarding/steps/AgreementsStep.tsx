import { useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { Button, Spinner } from "../../../ui";
import {
  LegalDocumentCards,
  allLegalDocumentsTicked,
  legalConsentLabels,
  legalDocuments,
  recordAgreement,
  type LegalTicks,
} from "../../legal";
import { OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";

export function AgreementsStep({ next }: { next: () => void }) {
  const [ticks, setTicks] = useState<LegalTicks>({});
  const [saving, setSaving] = useState(false);

  async function agree() {
    setSaving(true);
    try {
      await recordAgreement({
        types: legalDocuments.map((document) => document.type),
        context: "onboarding",
        consentText: legalConsentLabels.recording_consent_notice,
        source: "onboarding",
      });
    } catch (error) {
      Toasts.warning("Couldn't record your agreement", errorMessage(error));
      setSaving(false);
      return;
    }
    setSaving(false);
    next();
  }

  return (
    <div>
      <OnboardingStepHeader
        badge={stepBadge("legal")}
        title="Your agreements"
        description="A few things to review and accept before we set up recording. Tap any document to read the full text."
      />
      <div role="note" className="mb-4 rounded-lg border border-amber-500/40 bg-amber-500/10 p-4 text-sm">
        <div className="font-medium text-amber-300">Velmor is not HIPAA-compliant (v1)</div>
        <p className="mt-1 text-amber-100/80">
          Don't use Velmor with protected health information (PHI) or clinical content. You're responsible for obtaining
          any recording consent your jurisdiction requires — several U.S. states and the EU/UK require all parties to
          consent.
        </p>
      </div>
      <LegalDocumentCards
        ticks={ticks}
        disabled={saving}
        onTick={(type, ticked) => setTicks((current) => ({ ...current, [type]: ticked }))}
      />
      <p className="mt-4 text-xs text-muted-foreground">Your acceptance is logged with a timestamp.</p>
      <div className="mt-4 flex justify-end">
        <Button onClick={() => void agree()} disabled={!allLegalDocumentsTicked(ticks) || saving}>
          {saving && <Spinner className="mr-2" />}
          Agree and continue
        </Button>
      </div>
    </div>
  );
}
