// Which of the user's mail accounts can send, and which one the composer starts with.
import { readStored, writeStored } from "../../lib/storage";
import { listCalendarConnections } from "../calendar";
import { fetchSendCapabilities, type MailProvider } from "./emailBackend";

export const DEFAULT_SEND_PROVIDER_KEY = "velmor.default_send_provider";

export interface MailAccount {
  provider: MailProvider;
  email: string;
  scopes: string[];
  connected_at: string;
}

/** Whether the account's grant covers sending mail. */
export function canSendEmail(account: Pick<MailAccount, "provider" | "scopes">): boolean {
  if (account.provider === "google") return account.scopes.some((scope) => scope.includes("gmail.send"));
  return account.scopes.includes("Mail.Send");
}

export interface SendingAccounts {
  usable: MailAccount[];
  /** Accounts are connected, but none of them can send. */
  cannotSend: boolean;
  selected: MailAccount | null;
}

/** The usable accounts among the connections, and the one to start with. */
export function chooseSendingAccounts(
  connections: readonly MailAccount[],
  capabilities: Partial<Record<MailProvider, boolean>>,
  defaultProvider: string | null,
): SendingAccounts {
  const usable = connections.filter((account) => canSendEmail(account) && capabilities[account.provider] !== false);
  const selected = usable.find((account) => account.provider === defaultProvider) ?? usable[0] ?? null;
  return { usable, cannotSend: connections.length > 0 && usable.length === 0, selected };
}

export async function loadSendingAccounts(refresh: boolean): Promise<SendingAccounts> {
  const connections = await listCalendarConnections();
  const capabilities = await fetchSendCapabilities(refresh);
  return chooseSendingAccounts(connections, capabilities, readStored(DEFAULT_SEND_PROVIDER_KEY));
}

/** The provider of the last successful send, the composer's choice next time. */
export function rememberSendProvider(provider: MailProvider): void {
  writeStored(DEFAULT_SEND_PROVIDER_KEY, provider);
}
