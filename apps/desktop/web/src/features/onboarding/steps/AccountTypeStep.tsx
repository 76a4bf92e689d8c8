import { useState } from "react";
import { useAuthStore } from "../../../stores/authStore";
import { Button, Spinner } from "../../../ui";
import type { AccountType } from "../contextPrompts";
import { ChoiceCard, OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";

const choices: { id: AccountType; title: string; text: string; points: string[] }[] = [
  {
    id: "personal",
    title: "Personal",
    text: "For your own meetings, notes, and follow-ups.",
    points: ["Calendar + email reminders", "Personal task list", "Lighter setup"],
  },
  {
    id: "business",
    title: "Business",
    text: "For client work, sales, and deals you run a CRM around.",
    points: ["Connect HubSpot / Salesforce", "Auto-build a brain from your CRM", "Account + deal context on every call"],
  },
];

export function AccountTypeStep({
  accountType,
  onAccountType,
  next,
}: {
  accountType: AccountType;
  onAccountType: (type: AccountType) => void;
  next: () => void;
}) {
  const setAccountType = useAuthStore((state) => state.setAccountType);
  const [saving, setSaving] = useState(false);

  async function save() {
    setSaving(true);
    // A failed save only lands in the store's lastError: the choice tailors the setup and
    // can be made again later, so it never holds the user here.
    await setAccountType(accountType);
    setSaving(false);
    next();
  }

  return (
    <div>
      <OnboardingStepHeader
        badge={stepBadge("account")}
        title="How will you use Velmor?"
        description="This just tailors your setup — you can connect everything either way. You're a single-user workspace for now; teams are coming later."
      />
      <div role="radiogroup" aria-label="Account type" className="grid gap-3 sm:grid-cols-2">
        {choices.map((choice) => (
          <ChoiceCard key={choice.id} selected={accountType === choice.id} onSelect={() => onAccountType(choice.id)} {...choice} />
        ))}
      </div>
      <div className="mt-6 flex justify-end">
        <Button onClick={() => void save()} disabled={saving}>
          {saving && <Spinner className="mr-2" />}
          Continue
        </Button>
      </div>
    </div>
  );
}
