import { ShieldCheck } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { BrandWordmark, Progress } from "../../ui";
import type { AccountType } from "./contextPrompts";
import { nextStep, stepProgress, type OnboardingStep } from "./onboardingSteps";
import { AccountTypeStep } from "./steps/AccountTypeStep";
import { AgreementsStep } from "./steps/AgreementsStep";
import { ConnectToolsStep } from "./steps/ConnectToolsStep";
import { ContextStep } from "./steps/ContextStep";
import { DoneStep } from "./steps/DoneStep";
import { PermissionsStep } from "./steps/PermissionsStep";
import { PrivacyStep } from "./steps/PrivacyStep";
import { SampleRecordingStep } from "./steps/SampleRecordingStep";
import { WelcomeStep } from "./steps/WelcomeStep";
import { accountConnections } from "./toolConnections";

/**
 * Writes the onboarding stamp and confirms it landed. The store only notes a failed write;
 * entering the app without the stamp would bounce the user straight back to the first step.
 */
async function stampOnboarding(): Promise<void> {
  const auth = useAuthStore.getState();
  await auth.completeOnboarding();
  const after = useAuthStore.getState();
  if (!after.profile?.onboardingCompletedAt) throw new Error(after.lastError ?? "The setup could not be saved.");
}

export function OnboardingPage() {
  const navigate = useNavigate();
  const profile = useAuthStore((state) => state.profile);
  const [step, setStep] = useState<OnboardingStep>("welcome");
  const [accountType, setAccountType] = useState<AccountType>("personal");
  // Whether the profile had the stamp when first seen on this visit: only then does the
  // page send the user away; the stamp the steps write later must not cut the flow short.
  const hadStamp = useRef<boolean | null>(null);
  if (profile && hadStamp.current === null) hadStamp.current = profile.onboardingCompletedAt !== null;

  useEffect(() => {
    if (profile && hadStamp.current === false && profile.accountType) setAccountType(profile.accountType);
    // Only the first known profile seeds the choice; later reads must not undo a click.
  }, [profile !== null]);

  if (hadStamp.current) return <Navigate to="/" replace />;

  async function finish() {
    try {
      await stampOnboarding();
    } catch (error) {
      Toasts.error("Couldn't finish setup", errorMessage(error));
      return;
    }
    navigate("/");
  }

  const next = () => {
    const following = nextStep(step);
    if (following) setStep(following);
    else void finish();
  };

  return (
    <div className="min-h-screen bg-background text-foreground">
      <div className="mx-auto flex min-h-screen w-full max-w-[640px] flex-col px-6 py-8">
        <BrandWordmark height={24} className="w-auto self-center" />
        <Progress value={stepProgress(step)} className="mt-6 h-1" />
        <main className="flex-1 py-8" data-testid={`onboarding-step-${step}`}>
          {step === "welcome" && <WelcomeStep next={next} />}
          {step === "account" && <AccountTypeStep accountType={accountType} onAccountType={setAccountType} next={next} />}
          {step === "legal" && <AgreementsStep next={next} />}
          {step === "privacy" && <PrivacyStep next={next} />}
          {step === "permissions" && <PermissionsStep next={next} />}
          {step === "context" && <ContextStep accountType={accountType} next={next} />}
          {step === "integrations" && (
            <ConnectToolsStep accountType={accountType} connections={accountConnections} next={next} />
          )}
          {step === "sample" && <SampleRecordingStep next={next} complete={stampOnboarding} />}
          {step === "done" && <DoneStep next={next} />}
        </main>
        <footer className="flex items-center justify-center gap-2 text-xs text-muted-foreground">
          <ShieldCheck className="h-3.5 w-3.5" aria-hidden />
          Encrypted at rest · not for clinical / PHI use
        </footer>
      </div>
    </div>
  );
}
