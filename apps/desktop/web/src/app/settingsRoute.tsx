// The settings page with the cards and actions other areas give it.
import { listCalendarConnections } from "../features/calendar";
import { EdgeNotConnectedError, fetchGmailSignature } from "../features/email";
import { SettingsPage, type SettingsSlots } from "../features/settings";

// E-mail: the Gmail signature import of the signature card.
const gmailSignature: SettingsSlots["gmailSignature"] = {
  connection: async () => {
    const google = (await listCalendarConnections()).find((connection) => connection.provider === "google");
    return { connected: !!google, canImport: !!google?.scopes.some((scope) => scope.includes("gmail.settings.basic")) };
  },
  fetchSignature: async () => (await fetchGmailSignature()).signatureText,
  isNotConnected: (error) => error instanceof EdgeNotConnectedError,
};

const slots: SettingsSlots = { gmailSignature };

export function SettingsRoute() {
  return <SettingsPage slots={slots} />;
}
