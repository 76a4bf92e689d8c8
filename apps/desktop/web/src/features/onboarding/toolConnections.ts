// The connected accounts the tools step offers. The connectors themselves belong to the
// integrations area; until it offers them here, every account reads as not connected and
// connecting says so instead of pretending.
export type ToolId = "google" | "outlook" | "hubspot";

export interface ToolState {
  connected: boolean;
  /** The account's e-mail address (calendars) or label (CRM). */
  label: string | null;
}

export type ToolStates = Record<ToolId, ToolState>;

export interface ToolConnections {
  read: () => Promise<ToolStates>;
  connect: (tool: ToolId) => Promise<void>;
}

export const notConnected: ToolStates = {
  google: { connected: false, label: null },
  outlook: { connected: false, label: null },
  hubspot: { connected: false, label: null },
};

export const CONNECTIONS_UNAVAILABLE = "Connected accounts aren't available in this build yet — you can connect them later in Settings.";

export const unavailableConnections: ToolConnections = {
  read: async () => notConnected,
  connect: async () => {
    throw new Error(CONNECTIONS_UNAVAILABLE);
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
