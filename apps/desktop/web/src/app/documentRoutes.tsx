// The document page with the fill section of its template: the form-filling area loads on
// first show, in a boundary of its own so the page never waits for it.
import { Suspense } from "react";
import { DocumentPage, type DocumentFillSectionProps } from "../features/documents";
import { lazySlot } from "./layoutSlots";

const FillSection = lazySlot(() => import("../features/document-fill"), "MeetingFillSection");

function SuspendedFillSection(props: DocumentFillSectionProps) {
  return (
    <Suspense fallback={null}>
      <FillSection {...props} />
    </Suspense>
  );
}

/** "/documents/:id": the document page with its template's fills. */
export function DocumentRoute() {
  return <DocumentPage FillSection={SuspendedFillSection} />;
}
