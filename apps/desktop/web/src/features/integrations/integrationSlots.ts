// What the cards show of the e-mail area: its learning panel under the list, and the offer
// to learn from mail that a connection with read access opens. The application layer
// connects them (app/seams.ts), so this area imports no e-mail code.
import type { ComponentType } from "react";
import { create } from "zustand";

export interface EmailLearningOfferProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** "Gmail" or "Outlook". */
  providerLabel: string;
}

export interface IntegrationSlots {
  EmailLearningPanel: ComponentType;
  /** Accepting it turns e-mail learning on. */
  EmailLearningOffer: ComponentType<EmailLearningOfferProps>;
}

/** Empty until the application connects the slots; `integrationSlotsConnected` says which. */
export const useIntegrationSlots = create<Partial<IntegrationSlots>>(() => ({}));

export function connectIntegrations(slots: IntegrationSlots): void {
  useIntegrationSlots.setState(slots);
}

export function integrationSlotsConnected(): boolean {
  const slots = useIntegrationSlots.getState();
  return !!slots.EmailLearningPanel && !!slots.EmailLearningOffer;
}
