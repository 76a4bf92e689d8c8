// The dashboard.
export { HomePage } from "./HomePage";
export { UpcomingPanel } from "./UpcomingPanel";
