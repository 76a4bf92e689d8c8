// The settings page with the cards other areas add to it: each area fills its slot here.
import { listCalendarConnections } from "../features/calendar";
import { EdgeNotConnectedError, fetchGmailSignature } from "../features/email";
import { IntegrationsList } from "../features/integrations";
import { DigestPrefsCard, YourContextCard } from "../features/knowledge";
import { SettingsPage, type SettingsSlots } from "../features/settings";
import { startMainTour } from "../features/tours";

const settingsSlots: SettingsSlots = {
  // Knowledge: the user's context and the digest preferences
  ProfileContextCard: YourContextCard,
  DigestPreferencesCard: DigestPrefsCard,

  // Connected accounts: the "Integrations" tab
  IntegrationsList,

  // E-mail: the signature card's import of the Gmail signature
  gmailSignature: {
    connection: async () => {
      const google = (await listCalendarConnections()).find((connection) => connection.provider === "google");
      return { connected: !!google, canImport: !!google?.scopes.some((scope) => scope.includes("gmail.settings.basic")) };
    },
    fetchSignature: async () => (await fetchGmailSignature()).signatureText,
    isNotConnected: (error) => error instanceof EdgeNotConnectedError,
  },

  // Tours: "Take the tour"
  startTour: startMainTour,
};

export function SettingsRoute() {
  return <SettingsPage slots={settingsSlots} />;
}
