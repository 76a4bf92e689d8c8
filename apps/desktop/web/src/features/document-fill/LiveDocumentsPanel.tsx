// The document variables of a running meeting, for the live page and the co-pilot pop-out:
// each keeps the meeting's document list current on its own realtime channel.
import { useCallback, useRef } from "react";
import { DocumentVariablesPanel } from "./DocumentVariablesPanel";
import { useMeetingDocuments } from "./meetingDocuments";

export interface LiveDocumentsPanelProps {
  meetingId: string;
  /** The partial transcript text of the moment. */
  conversationTail: string;
  /** "docs" on the live page, "popout-docs" in the pop-out. */
  channelPurpose: "docs" | "popout-docs";
}

export function LiveDocumentsPanel({ meetingId, conversationTail, channelPurpose }: LiveDocumentsPanelProps) {
  const { read, retry, attach } = useMeetingDocuments(meetingId, channelPurpose);
  const tail = useRef(conversationTail);
  tail.current = conversationTail;
  const readTailText = useCallback(() => tail.current, []);
  return <DocumentVariablesPanel meetingId={meetingId} read={read} retry={retry} readTailText={readTailText} onAttached={attach} />;
}
