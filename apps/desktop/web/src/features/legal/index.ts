export * from "./legalDocuments";
export * from "./legalRecords";
export * from "./LegalDocumentCards";
export { AgreementForm } from "./AgreementForm";
export * from "./legalGate";
export { LegalGate } from "./LegalGate";
export { LegalAcceptancePage } from "./LegalAcceptancePage";
