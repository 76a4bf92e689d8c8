// The meetings area: the store of the user's meetings, the list and status pages, and the
// helpers other areas use for meeting rows.
export * from "./meetingTypes";
export {
  meetingDate,
  meetingMinutes,
  isActiveMeeting,
  isRecordedMeeting,
  toTranscriptLine,
  meetingPageKind,
  type TranscriptLine,
} from "./meetingDerived";
export { useMeetingStore, setMeetingWorkspaceSource, spareFromReaping, meetingWorkspaceConnected, type CreateMeetingOptions, type MeetingWorkspace, type MeetingWorkspaceSource, type MeetingWriteOutcome } from "./meetingStore";
export { MeetingsPage, type MeetingsPageSlots } from "./MeetingsPage";
export { MeetingPage, type MeetingPageSlots } from "./MeetingPage";
export { MeetingProcessingPage } from "./MeetingProcessingPage";
export { MeetingMissingPage } from "./MeetingMissingPage";
export { MeetingDetailFallback } from "./MeetingDetailFallback";
export { MeetingVisibilityToggle, setMeetingVisibility } from "./MeetingVisibilityToggle";
