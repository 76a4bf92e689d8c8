// The pages of the three companion windows (pill, meeting banner, co-pilot pop-out).
export { FloatingPillPage } from "./FloatingPillPage";
export { MeetingBannerPage } from "./MeetingBannerPage";
export { CopilotPopoutPage, type CopilotPopoutSlots } from "./CopilotPopoutPage";
export { useTransparentWindow } from "./useTransparentWindow";
export { useLiveTranscript, type LiveTranscript } from "./useLiveTranscript";
