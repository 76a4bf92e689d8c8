// The dashboard.
export { HomePage, type HomePageSlots } from "./HomePage";
export { UpcomingPanel } from "./UpcomingPanel";
