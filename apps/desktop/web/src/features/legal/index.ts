export * from "./legalDocuments";
export * from "./legalRecords";
export * from "./LegalDocumentCards";
