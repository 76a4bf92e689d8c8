// The connected accounts the tools step offers, through the connected-accounts area.
import {
  canReadMail,
  connectGoogle,
  connectHubSpot,
  connectOutlook,
  countSyncedFacts,
  getGoogleConnection,
  getHubSpotConnection,
  getOutlookConnection,
  refreshCalendars,
  runInitialSync,
} from "../integrations";

export type ToolId = "google" | "outlook" | "hubspot";

export interface ToolState {
  connected: boolean;
  /** The account's e-mail address (calendars) or label (CRM). */
  label: string | null;
}

export type ToolStates = Record<ToolId, ToolState>;

export interface ToolConnections {
  read: () => Promise<ToolStates>;
  /**
   * Runs the sign-in; a declined one fails with an error named "OAuthCancelledError".
   * Answers the mailbox ("Gmail", "Outlook") whose mail Velmor may offer to learn from, or null.
   */
  connect: (tool: ToolId) => Promise<string | null>;
  /** Reads a connected CRM into the knowledge base: the facts learned, or null when it was skipped. */
  importCrm: (tool: ToolId) => Promise<number | null>;
}

export const notConnected: ToolStates = {
  google: { connected: false, label: null },
  outlook: { connected: false, label: null },
  hubspot: { connected: false, label: null },
};

export const accountConnections: ToolConnections = {
  read: async () => {
    const [google, outlook, hubspot] = await Promise.all([getGoogleConnection(), getOutlookConnection(), getHubSpotConnection()]);
    return {
      google: { connected: google.connected, label: google.email },
      outlook: { connected: outlook.connected, label: outlook.email },
      hubspot: { connected: hubspot.connected, label: hubspot.label },
    };
  },
  connect: async (tool) => {
    if (tool === "hubspot") {
      await connectHubSpot();
      return null;
    }
    const reply = await (tool === "google" ? connectGoogle() : connectOutlook());
    refreshCalendars();
    if (!canReadMail(tool, reply.scopes ?? [])) return null;
    return tool === "google" ? "Gmail" : "Outlook";
  },
  importCrm: async (tool) => {
    const result = await runInitialSync(tool);
    if (result.results.find((entry) => entry.connector_id === tool)?.skipped) return null;
    return countSyncedFacts(result);
  },
};

export interface ToolSection {
  title: string;
  note: string;
  rows: { id: ToolId; name: string; note: string }[];
}

const calendarSection: ToolSection = {
  title: "Calendar & email",
  note: "Sync meetings and send follow-ups.",
  rows: [
    { id: "google", name: "Google", note: "Calendar + Gmail — sync meetings, write action items, draft follow-ups" },
    { id: "outlook", name: "Microsoft Outlook", note: "Calendar + Mail — sync meetings and send follow-ups" },
  ],
};

const crmSection: ToolSection = {
  title: "CRM — auto-build your brain",
  note: "Connecting a CRM reads its accounts, contacts and deals into your knowledge layer right away.",
  rows: [{ id: "hubspot", name: "HubSpot", note: "Pull contacts, companies & deals into your brain · log calls back" }],
};

/** A business account sees its CRM first, a personal account its calendar. */
export function toolSections(accountType: "personal" | "business"): ToolSection[] {
  return accountType === "business" ? [crmSection, calendarSection] : [calendarSection, crmSection];
}
