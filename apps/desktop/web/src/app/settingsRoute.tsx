// The settings page with the cards other areas give it, one line per area.
import { IntegrationsList } from "../features/integrations";
import { SettingsPage, type SettingsSlots } from "../features/settings";

const settingsSlots: SettingsSlots = {
  // Connected accounts: the "Integrations" tab
  IntegrationsList,
};

export function SettingsRoute() {
  return <SettingsPage slots={settingsSlots} />;
}
