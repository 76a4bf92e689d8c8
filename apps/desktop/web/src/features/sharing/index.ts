// Sharing meetings and reading their transcripts: what the frame and other areas use.
export { useShareStore, type CreateShareInput, type CreateShareResult } from "./shareStore";
export type { MeetingShare } from "./shareText";
export { emailInitials, shareAgeGroup } from "./shareText";
export { ShareDialog, type ShareDialogProps } from "./ShareDialog";
export { SharePanel } from "./SharePanel";
export { RevokeShareDialog } from "./RevokeShareDialog";
export { SharedInboxPage, type SharedInboxPageProps } from "./SharedInboxPage";
export { SharedMeetingPage } from "./SharedMeetingPage";
export { TranscriptPage, type TranscriptPageProps } from "./TranscriptPage";
export { SharedBadge } from "./SharedBadge";
export { sharingLifecycle } from "./sharingLifecycle";
export { BackButton } from "./PageBits";
