// The connected-accounts store for the signed-in user, and what the Ask drawer, header and
// palette learn from it: which tools are connected and what each can do. The account cards
// show the e-mail area's learning panel and offer.
import { connectAssist } from "../features/assist";
import { connectedConnectors, connectIntegrations, connectorCatalog, useIntegrationStore } from "../features/integrations";
import type { UserScopedWork } from "./lifecycle";
import { lazySlot } from "./layoutSlots";

connectIntegrations({
  EmailLearningPanel: lazySlot(() => import("../features/email"), "EmailLearningPanel"),
  EmailLearningOffer: lazySlot(() => import("../features/email"), "EmailLearningOffer"),
});

function shareWithAssist(): void {
  const { loaded, connectedIds, load } = useIntegrationStore.getState();
  connectAssist({
    loadIntegrations: () => void load(),
    connectedTools: {
      loaded,
      connectors: connectedConnectors(connectedIds).map(({ id, label }) => ({
        label,
        actions: connectorCatalog.find((connector) => connector.id === id)?.supports ?? [],
      })),
    },
  });
}

export const integrationLifecycle: UserScopedWork = {
  clear: () => useIntegrationStore.getState().reset(),
  start: () => {
    shareWithAssist();
    void useIntegrationStore.getState().load();
    return useIntegrationStore.subscribe(shareWithAssist);
  },
};
