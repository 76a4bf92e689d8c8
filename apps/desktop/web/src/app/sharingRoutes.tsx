// The sharing pages, composed: the transcript's "Ask about this" goes to the Ask drawer
// (which the routes outside the frame keep), and the inbox names the meetings the meetings
// store holds.
import { useCallback } from "react";
import { useAskDrawerStore } from "../features/assist";
import { useMeetingStore } from "../features/meetings";
import { SharedInboxPage, TranscriptPage } from "../features/sharing";

export function TranscriptRoute() {
  const sendAndOpen = useAskDrawerStore((state) => state.sendAndOpen);
  return <TranscriptPage askAbout={sendAndOpen} />;
}

export function SharedInboxRoute() {
  const meetings = useMeetingStore((state) => state.meetings);
  const meetingTitleOf = useCallback((meetingId: string) => meetings.find((meeting) => meeting.id === meetingId)?.title || null, [meetings]);
  return <SharedInboxPage meetingTitleOf={meetingTitleOf} />;
}
