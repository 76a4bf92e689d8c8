import { useEffect, useMemo, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button, Spinner, Textarea } from "../../../ui";
import {
  buildBusinessContext,
  contextPromptsFor,
  filledCount,
  mergeProfileFacts,
  prefilledAnswers,
  type AccountType,
  type ContextAnswers,
} from "../contextPrompts";
import { OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";
import { updateOwnProfile } from "../profileWrites";

export function ContextStep({ accountType, next }: { accountType: AccountType; next: () => void }) {
  const user = useAuthStore((state) => state.user);
  const profile = useAuthStore((state) => state.profile);
  const refreshProfile = useAuthStore((state) => state.refreshProfile);
  const prompts = contextPromptsFor(accountType);
  const facts = profile?.profileFacts;
  const [answers, setAnswers] = useState<ContextAnswers>(() => prefilledAnswers(prompts, facts));
  const [saving, setSaving] = useState(false);
  const filled = useMemo(() => filledCount(prompts, answers), [prompts, answers]);

  // Facts read back later (a refreshed profile) fill the boxes again.
  useEffect(() => {
    setAnswers((current) => ({ ...current, ...prefilledAnswers(prompts, facts) }));
  }, [prompts, facts]);

  async function save() {
    if (!user || !profile || filled === 0) return next();
    setSaving(true);
    try {
      await updateOwnProfile(user.id, {
        business_context: buildBusinessContext(prompts, answers),
        profile_facts: mergeProfileFacts(prompts, answers, profile.profileFacts),
      });
    } catch (error) {
      Toasts.warning("Couldn't save your context", errorMessage(error));
      setSaving(false);
      return;
    }
    void refreshProfile();
    setSaving(false);
    next();
  }

  const business = accountType === "business";
  return (
    <div>
      <OnboardingStepHeader
        badge={stepBadge("context")}
        title={business ? "Tell Velmor about your business" : "Tell Velmor a little about you"}
        description={
          business
            ? "Short prompts. Fill the ones that apply, skip the rest. Velmor uses these on every summary, suggested question, and live answer."
            : "A couple of quick prompts so summaries and the live assistant are oriented to your work. Optional."
        }
      />
      <div className="space-y-3">
        {prompts.map((prompt) => (
          <label key={prompt.key} className="block rounded-lg border border-border bg-card p-4">
            <span className="mb-2 block text-sm font-medium">{prompt.label}</span>
            <Textarea
              className="min-h-[80px]"
              spellCheck
              placeholder={prompt.placeholder}
              value={answers[prompt.key] ?? ""}
              disabled={saving}
              onChange={(event) => setAnswers((current) => ({ ...current, [prompt.key]: event.target.value }))}
            />
          </label>
        ))}
      </div>
      <div className="mt-6 flex items-center justify-between gap-3">
        <p className="text-xs text-muted-foreground">
          {filled} of {prompts.length} filled · edit any of this in Settings → Profile.
        </p>
        <div className="flex gap-2">
          <Button variant="ghost" onClick={next} disabled={saving}>
            Skip for now
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {saving && <Spinner className="mr-2" />}
            Save and continue
          </Button>
        </div>
      </div>
    </div>
  );
}
