// What the cards show of the e-mail area: its learning panel under the list, and the offer
// to learn from mail that a connection with read access opens. The application layer
// connects them, so this area imports no e-mail code; until then they are left out.
import type { ComponentType } from "react";
import { create } from "zustand";

export interface EmailLearningOfferProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** "Gmail" or "Outlook". */
  providerLabel: string;
}

export interface IntegrationSlots {
  EmailLearningPanel?: ComponentType;
  /** Accepting it turns e-mail learning on. */
  EmailLearningOffer?: ComponentType<EmailLearningOfferProps>;
}

export const useIntegrationSlots = create<IntegrationSlots>(() => ({}));

export function connectIntegrations(slots: IntegrationSlots): void {
  useIntegrationSlots.setState(slots);
}
