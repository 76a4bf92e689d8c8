// Connected accounts and AI skills: the catalogues, which connectors are connected, the
// connect and disconnect flows, and the pages and cards that show them.
export {
  connectorCatalog,
  connectedConnectors,
  hasConnectedCrm,
  crmConnectors,
  connectorLabel,
  skillCatalog,
  type Connector,
  type ConnectedConnector,
  type CrmConnector,
  type Skill,
} from "./catalog";
export { useIntegrationStore } from "./integrationStore";
export { useAccountActionStore } from "./accountActionStore";
export { OAuthCancelledError, OAuthTimeoutError, OAuthUserChangedError } from "./errors";
export { createPkcePair } from "./pkce";
export { connectGoogle, connectOutlook, connectHubSpot, connectSalesforce } from "./connect";
export type { ExchangeReply, OAuthProvider } from "./oauthFlow";
export {
  getGoogleConnection,
  getOutlookConnection,
  getHubSpotConnection,
  getSalesforceConnection,
  disconnectGoogle,
  disconnectOutlook,
  disconnectHubSpot,
  runInitialSync,
  countSyncedFacts,
  type MailConnection,
  type CrmConnection,
  type InitialSyncResult,
} from "./connections";
export { connectIntegrations, integrationSlotsConnected, useIntegrationSlots, type IntegrationSlots, type EmailLearningOfferProps } from "./integrationSlots";
export { scopeBadges, canReadMail } from "./scopes";
export { toastConnectFailure } from "./connectToasts";
export { IntegrationsList } from "./components/IntegrationsList";
export { AppsAndSkillsPage, MeetingSkillsSlot } from "./components/AppsAndSkillsPage";
export { refreshCalendars } from "./components/MailAccountCard";
