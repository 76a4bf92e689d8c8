// The settings page with the cards other areas add to it: each area fills its slot here.
import { DigestPrefsCard, YourContextCard } from "../features/knowledge";
import { SettingsPage, type SettingsSlots } from "../features/settings";
import { startMainTour } from "../features/tours";

const settingsSlots: SettingsSlots = {
  // Knowledge: the user's context and the digest preferences
  ProfileContextCard: YourContextCard,
  DigestPreferencesCard: DigestPrefsCard,

  // Connected accounts: IntegrationsList
  // Two-step verification: TwoStepMethodsCard
  // E-mail: gmailSignature

  // Tours: "Take the tour"
  startTour: startMainTour,
};

export function SettingsRoute() {
  return <SettingsPage slots={settingsSlots} />;
}
