import { AgreementForm } from "../../legal";
import { OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";

export function AgreementsStep({ next }: { next: () => void }) {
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
      <AgreementForm context="onboarding" source="onboarding" failureToast="warning" onAgreed={next} />
    </div>
  );
}
