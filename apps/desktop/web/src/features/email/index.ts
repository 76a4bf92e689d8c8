// What other areas and the application layer use of e-mail.
export { EmailComposer, type EmailComposerProps } from "./EmailComposer";
export { GlobalEmailComposer } from "./GlobalEmailComposer";
export { useEmailDraftStore, type EmailDraft } from "./emailDraftStore";
export { RecipientField } from "./RecipientField";
export { ConnectEmailButton } from "./ConnectEmailButton";
export { parseAddressList } from "./addresses";
export { appendSignature } from "./signature";
export { canSendEmail, DEFAULT_SEND_PROVIDER_KEY, type MailAccount } from "./sendingAccounts";
export { fetchGmailSignature, sendEmail, type GmailSignature, type MailProvider } from "./emailBackend";
export { readProviderError, EdgeNotConnectedError } from "../../backend/providerErrors";
export { enableEmailLearning, EMAIL_PREFS_CHANGED_EVENT } from "./emailLearning";
export { EmailLearningOffer, type EmailLearningOfferProps } from "./EmailLearningOffer";
export { EmailLearningPanel } from "./EmailLearningPanel";
