// The pages of the three companion windows (pill, meeting banner, co-pilot pop-out). Each
// window shows one of them and loads that page's code alone: the pill, open for a whole
// meeting, does not carry the co-pilot's backend client or the banner's menus.
export const loadPillPage = () => import("./FloatingPillPage");
export const loadMeetingBannerPage = () => import("./MeetingBannerPage");
export const loadCopilotPopoutPage = () => import("./CopilotPopoutPage");
export type { CopilotPopoutSlots } from "./CopilotPopoutPage";
export { useTransparentWindow } from "./useTransparentWindow";
export { useLiveTranscript, type LiveTranscript } from "./useLiveTranscript";
