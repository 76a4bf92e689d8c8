// The recording area: the live page, the new-recording launcher, the recording chip and
// the voice-memo card, and what other areas read of a running recording.
export { LiveMeetingPage } from "./LiveMeetingPage";
export type { LiveMeetingSlots } from "./liveMeetingSlots";
export { QUICK_START_HOST_WAIT_MS, useNewRecordingStore, newRecordingLifecycle } from "./newRecordingStore";
export { NewRecordingLauncher } from "./launcher/NewRecordingLauncher";
export { AttachDocumentsDialog } from "./launcher/AttachDocumentsDialog";
export { VoiceMemoCard } from "./launcher/VoiceMemoCard";
export { ActiveRecordingChip } from "./launcher/ActiveRecordingChip";
export { finalizeRecording, type FinalizeRequest, type FinalizeResult } from "./recordingBackend";
export {
  useRecordedTranscript,
  resetTranscriptRecorder,
  resumeSavingTheRunningRecording,
  type StreamStatus,
  type RecordedTranscript,
} from "./transcriptRecorder";
export type { LiveSegment } from "./transcriptSegments";
export { capitalizedTerms, extractKeyTerms } from "./keyTerms";
export { endRecordingForSignOut } from "./endForSignOut";
export {
  forgetRecordings,
  recordingWorkSettled,
  refuseStartWhileSigningOut,
  stopCaptureOfUser,
  userWorkSettled,
} from "./recordingController";
export { SignOutRecordingDialog } from "./SignOutRecordingDialog";
