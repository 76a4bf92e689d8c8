// The connected-accounts store for the signed-in user (the Ask drawer, header and palette
// follow it through app/seams.ts), and the account cards' running actions, which a change
// of user forgets.
import { useAccountActionStore, useIntegrationStore } from "../features/integrations";
import type { UserScopedWork } from "./lifecycle";

export const integrationLifecycle: UserScopedWork = {
  clear: () => {
    useIntegrationStore.getState().reset();
    useAccountActionStore.getState().reset();
  },
  start: () => void useIntegrationStore.getState().load(),
};
