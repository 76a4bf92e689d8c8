// Connecting a CRM from the meeting page's panel, with the panel's own words.
import { Toasts } from "../../stores/toastStore";
import { connectHubSpot, connectorLabel, connectSalesforce, toastConnectFailure } from "../integrations";

export async function connectCrmAccount(connectorId: string): Promise<void> {
  const label = connectorLabel(connectorId);
  try {
    const reply = await (connectorId === "salesforce" ? connectSalesforce() : connectHubSpot());
    const account = reply.external_account_label;
    Toasts.success(`${label} connected`, account ? `Connected to ${account}.` : "Connected.");
  } catch (error) {
    toastConnectFailure(label, error, "Try again — the loopback closed after 5 minutes.");
  }
}
