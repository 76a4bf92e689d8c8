// The connect of each account, for every button that offers one: all go through the
// account-action store, so that one account never runs two authorisations at once.
import { useAccountActionStore } from "./accountActionStore";

export const connectGoogle = () => useAccountActionStore.getState().connect("google");
export const connectOutlook = () => useAccountActionStore.getState().connect("outlook");
export const connectHubSpot = () => useAccountActionStore.getState().connect("hubspot");
export const connectSalesforce = () => useAccountActionStore.getState().connect("salesforce");
