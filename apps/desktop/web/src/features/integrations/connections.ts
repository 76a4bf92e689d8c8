// The state of the user's connected accounts in the backend: status records, disconnects
// and the first import of a CRM's records into the knowledge base.
import { BackendClient } from "../../backend/client";
import { functionErrorText } from "./errors";

export interface MailConnection {
  connected: boolean;
  email: string | null;
  scopes: string[];
  connected_at: string | null;
}

export interface CrmConnection {
  connected: boolean;
  label: string | null;
  scopes: string[];
  connected_at: string | null;
}

type Row = Record<string, unknown>;

const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);
const scopesOf = (value: unknown) => (Array.isArray(value) ? value.filter((s): s is string => typeof s === "string") : []);

/**
 * The user's one row of `table` where `column` is `id`, or null when there is none. A read
 * that fails throws: taken for "not connected", it would offer to connect again.
 */
async function connectionRow(table: string, columns: string, column: string, id: string): Promise<Row | null> {
  const { data, error } = await BackendClient.from(table).select(columns).eq(column, id).limit(1).maybeSingle();
  if (error) throw new Error(`Couldn't read the connection: ${error.message}`);
  return data ? (data as unknown as Row) : null;
}

async function mailConnection(provider: "google" | "outlook"): Promise<MailConnection> {
  const row = await connectionRow("external_calendar_connections_public", "external_email, scopes, connected_at", "provider", provider);
  return {
    connected: row !== null,
    email: textOrNull(row?.external_email),
    scopes: scopesOf(row?.scopes),
    connected_at: textOrNull(row?.connected_at),
  };
}

async function crmConnection(connectorId: "hubspot" | "salesforce"): Promise<CrmConnection> {
  const row = await connectionRow(
    "integration_connections_public",
    "external_account_label, scopes, connected_at",
    "connector_id",
    connectorId,
  );
  return {
    connected: row !== null,
    label: textOrNull(row?.external_account_label),
    scopes: scopesOf(row?.scopes),
    connected_at: textOrNull(row?.connected_at),
  };
}

export const getGoogleConnection = () => mailConnection("google");
export const getOutlookConnection = () => mailConnection("outlook");
export const getHubSpotConnection = () => crmConnection("hubspot");
export const getSalesforceConnection = () => crmConnection("salesforce");

async function disconnect(provider: string, name: string): Promise<void> {
  const { error } = await BackendClient.functions.invoke(`oauth-${provider}-disconnect`, { body: {} });
  if (error) throw new Error(`Couldn't disconnect ${name}: ${await functionErrorText(error, "unknown error")}`);
}

export const disconnectGoogle = () => disconnect("google", "Google");
export const disconnectOutlook = () => disconnect("outlook", "Outlook");
export const disconnectHubSpot = () => disconnect("hubspot", "HubSpot");

export interface InitialSyncEntry {
  connector_id: string;
  skipped?: boolean;
  reason?: string | null;
  companies?: number;
  contacts?: number;
  deals?: number;
  facts?: number;
}

export interface InitialSyncResult {
  results: InitialSyncEntry[];
}

/** Reads a connected CRM's companies, contacts and deals into the knowledge base. */
export async function runInitialSync(connectorId?: string, force = false): Promise<InitialSyncResult> {
  const body: Record<string, unknown> = {};
  if (connectorId) body.connector_id = connectorId;
  if (force) body.force = true;
  const { data, error } = await BackendClient.functions.invoke("integration-initial-sync", { body });
  if (error) throw new Error(await functionErrorText(error));
  const results = (data as { results?: unknown } | null)?.results;
  return { results: Array.isArray(results) ? (results as InitialSyncEntry[]) : [] };
}

/** The facts learned over every connector of a sync. */
export function countSyncedFacts(result: InitialSyncResult): number {
  return result.results.reduce((sum, entry) => sum + (typeof entry.facts === "number" ? entry.facts : 0), 0);
}
