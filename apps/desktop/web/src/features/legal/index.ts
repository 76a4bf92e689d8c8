export * from "./legalDocuments";
export * from "./legalRecords";
export * from "./LegalDocumentCards";
export * from "./legalGate";
export { LegalGate } from "./LegalGate";
export { LegalAcceptancePage } from "./LegalAcceptancePage";
