// The form-filling panels the meeting pages host: each loads the form-filling area on
// first show, in a boundary of its own so the host page never waits for it.
import { Suspense, type ComponentType } from "react";
import { lazySlot } from "./layoutSlots";

const loadDocumentFill = () => import("../features/document-fill");

const LiveDocumentsPanel = lazySlot(loadDocumentFill, "LiveDocumentsPanel");
const MeetingDocumentsPanel = lazySlot(loadDocumentFill, "MeetingDocumentsPanel");

/** The live page's and the pop-out's document variables, each on its own channel. */
export function liveDocumentsPanel(channelPurpose: "docs" | "popout-docs") {
  return function DocumentsPanel(props: { meetingId: string; conversationTail: string }) {
    return (
      <Suspense fallback={null}>
        <LiveDocumentsPanel {...props} channelPurpose={channelPurpose} />
      </Suspense>
    );
  };
}

/** The meeting detail page's documents, filled from the meeting. */
export const MeetingDocumentsSlot: ComponentType<{ meetingId: string; summaryReady: boolean }> = (props) => (
  <Suspense fallback={null}>
    <MeetingDocumentsPanel {...props} />
  </Suspense>
);
