import { useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button, Spinner } from "../../../ui";
import { ChoiceCard, OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";
import { updateOwnProfile } from "../profileWrites";

export function PrivacyStep({ next }: { next: () => void }) {
  const user = useAuthStore((state) => state.user);
  const profile = useAuthStore((state) => state.profile);
  const refreshProfile = useAuthStore((state) => state.refreshProfile);
  const [choice, setChoice] = useState<boolean | null>(profile ? profile.privacyMode : null);
  const [saving, setSaving] = useState(false);

  async function save() {
    if (choice === null || !user) return;
    setSaving(true);
    try {
      await updateOwnProfile(user.id, { privacy_mode: choice });
    } catch (error) {
      Toasts.error("Couldn't save your choice", errorMessage(error));
      setSaving(false);
      return;
    }
    await refreshProfile();
    setSaving(false);
    next();
  }

  return (
    <div>
      <OnboardingStepHeader badge={stepBadge("privacy")} title="Choose your privacy level" />
      <div role="radiogroup" aria-label="Privacy level" className="grid gap-3 sm:grid-cols-2">
        <ChoiceCard
          selected={choice === true}
          onSelect={() => setChoice(true)}
          title="Zero third-party training"
          text="Keep your meetings out of third-party AI training entirely."
          points={["Your transcription provider won't train on your audio"]}
        />
        <ChoiceCard
          selected={choice === false}
          onSelect={() => setChoice(false)}
          title="Standard"
          points={["Provider may use audio to improve its models", "Your data still lives only in your workspace"]}
        />
      </div>
      <div className="mt-6 flex justify-end">
        <Button onClick={() => void save()} disabled={choice === null || saving}>
          {saving && <Spinner className="mr-2" />}
          Continue
        </Button>
      </div>
    </div>
  );
}
