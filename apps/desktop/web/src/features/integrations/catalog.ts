// The connectors Velmor knows and the AI skills that run over a finished meeting: fixed
// tables, in the order every list shows them.

export type ConnectorKind = "crm" | "erp" | "tasks" | "calendar" | "messaging" | "esign";

export interface Connector {
  id: string;
  label: string;
  kind: ConnectorKind[];
  /** "native": through our backend; "internal": Velmor itself; "federated": another system's own connector. */
  transport: "native" | "internal" | "federated";
  /** The operation kinds the connector can carry out. */
  supports: string[];
  /** The record kinds it can read. */
  reads?: string[];
  externalSystemOfRecord: boolean;
  /** "stub": only non-sensitive activity leaves Velmor; "content": content may be written. */
  contentPolicy: "stub" | "content";
}

const CRM_OPERATIONS = ["log_activity", "upsert_contact", "update_deal", "upsert_company", "create_deal"];

export const connectorCatalog: readonly Connector[] = [
  {
    id: "hubspot",
    label: "HubSpot",
    kind: ["crm"],
    transport: "native",
    supports: CRM_OPERATIONS,
    reads: ["contact", "company", "deal", "note"],
    externalSystemOfRecord: true,
    contentPolicy: "stub",
  },
  {
    id: "salesforce",
    label: "Salesforce",
    kind: ["crm"],
    transport: "native",
    supports: CRM_OPERATIONS,
    reads: ["contact", "company", "deal"],
    externalSystemOfRecord: true,
    contentPolicy: "stub",
  },
  {
    id: "quickbooks",
    label: "QuickBooks",
    kind: ["erp"],
    transport: "native",
    supports: ["create_invoice", "upsert_customer"],
    reads: ["customer", "invoice", "payment", "vendor"],
    externalSystemOfRecord: true,
    contentPolicy: "content",
  },
  {
    id: "velmor",
    label: "Velmor",
    kind: ["tasks", "calendar"],
    transport: "internal",
    supports: ["create_task", "create_calendar_event"],
    externalSystemOfRecord: false,
    contentPolicy: "content",
  },
  {
    id: "google",
    label: "Google Calendar",
    kind: ["calendar"],
    transport: "native",
    supports: ["schedule_meeting"],
    externalSystemOfRecord: true,
    contentPolicy: "stub",
  },
  {
    id: "outlook",
    label: "Outlook Calendar",
    kind: ["calendar"],
    transport: "native",
    supports: ["schedule_meeting"],
    externalSystemOfRecord: true,
    contentPolicy: "stub",
  },
  {
    id: "slack",
    label: "Slack",
    kind: ["messaging"],
    transport: "native",
    supports: ["send_message"],
    externalSystemOfRecord: true,
    contentPolicy: "stub",
  },
  {
    id: "docusign",
    label: "DocuSign",
    kind: ["esign"],
    transport: "native",
    supports: ["send_for_signature"],
    externalSystemOfRecord: true,
    contentPolicy: "stub",
  },
  {
    id: "pqos",
    label: "Pelliq OS",
    kind: ["crm", "tasks"],
    transport: "federated",
    supports: ["upsert_contact", "upsert_company", "create_deal", "update_deal", "log_activity", "create_task"],
    reads: ["contact", "company", "deal", "note"],
    externalSystemOfRecord: true,
    contentPolicy: "content",
  },
];

export interface ConnectedConnector {
  id: string;
  label: string;
  kind: ConnectorKind[];
}

/** The catalogue's connectors among `ids`, in catalogue order; Velmor itself is always there and never listed. */
export function connectedConnectors(ids: readonly string[]): ConnectedConnector[] {
  const connected = new Set(ids);
  return connectorCatalog
    .filter((connector) => connector.id !== "velmor" && connected.has(connector.id))
    .map(({ id, label, kind }) => ({ id, label, kind }));
}

export function hasConnectedCrm(ids: readonly string[]): boolean {
  return connectedConnectors(ids).some((connector) => connector.kind.includes("crm"));
}

export interface CrmConnector {
  id: string;
  label: string;
}

/** The CRMs Velmor writes to itself (HubSpot and Salesforce). */
export const crmConnectors: readonly CrmConnector[] = connectorCatalog
  .filter((connector) => connector.kind.includes("crm") && connector.transport !== "federated")
  .map(({ id, label }) => ({ id, label }));

export function connectorLabel(id: string): string {
  return connectorCatalog.find((connector) => connector.id === id)?.label ?? id;
}

export interface Skill {
  id: string;
  label: string;
  description: string;
  /** A name of the icon set; unknown names show a sparkle. */
  icon: string;
  /** "intents": proposes actions; "note": produces an insight. */
  output: "intents" | "note";
  autoRunnable: boolean;
  needsCrm?: boolean;
}

export const skillCatalog: readonly Skill[] = [
  {
    id: "followup_email",
    label: "Follow-up email",
    description: "Draft a follow-up email capturing the outcomes and next steps to send after this meeting.",
    icon: "Mail",
    output: "intents",
    autoRunnable: true,
  },
  {
    id: "meeting_recap",
    label: "Recap & next steps",
    description: "A shareable recap of what was discussed, decided, and what happens next.",
    icon: "FileText",
    output: "note",
    autoRunnable: true,
  },
  {
    id: "tasks_extract",
    label: "Tasks & reminders",
    description: "Pull the commitments from this meeting into Velmor tasks and calendar holds.",
    icon: "ListTodo",
    output: "intents",
    autoRunnable: true,
  },
  {
    id: "crm_autofill",
    label: "CRM autofill",
    description: "Propose the contact, company, and deal updates this meeting warrants for your connected CRM.",
    icon: "Database",
    output: "intents",
    autoRunnable: false,
    needsCrm: true,
  },
  {
    id: "competitor_intel",
    label: "Competitor intel",
    description:
      "Track every competitor mentioned and how you were positioned against each — a running competitive picture across your meetings.",
    icon: "Swords",
    output: "note",
    autoRunnable: true,
  },
  {
    id: "next_agenda",
    label: "Next-meeting agenda",
    description:
      "A suggested agenda, the open questions to resolve, and who to involve for the follow-up — built from this meeting.",
    icon: "ClipboardList",
    output: "note",
    autoRunnable: true,
  },
  {
    id: "our_commitments",
    label: "Your commitments",
    description: "Everything YOU promised in this meeting, so nothing you owe slips through the cracks.",
    icon: "Handshake",
    output: "note",
    autoRunnable: true,
  },
  {
    id: "sales_coach",
    label: "Sales coaching",
    description: "Honest coaching on how you ran the call — what worked, what to improve, and your talk-time.",
    icon: "GraduationCap",
    output: "note",
    autoRunnable: true,
  },
];
