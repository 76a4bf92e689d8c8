export { AppLayout, FullScreenLayout } from "./AppLayout";
export { personalAdminNav, personalNav, teamNav, type NavItem } from "./navigation";
export { pageHeaderFor, pageHeaders, type PageHeader } from "./pageHeaders";
export { Slot, type FeedbackWidgetProps, type LayoutSlots } from "./slots";
export { SyncStatusPill } from "./SyncStatusPill";
export { ToastViewport } from "./ToastViewport";
