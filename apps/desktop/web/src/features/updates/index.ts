// Updates: the shell's updater asked at launch and every 30 minutes, the banner, the
// install with its progress card, and the settings card.
export { useUpdateBannerStore, useUpdateProgressStore, type UpdatePhase } from "./updateStores";
export {
  checkForUpdates,
  installUpdate,
  startUpdateChecks,
  stopUpdateChecks,
  formatMegabytes,
  UPDATE_CHECK_INTERVAL_MS,
  type UpdateCheckSource,
  type UpdateResult,
} from "./updates";
export { UpdateBanner } from "./UpdateBanner";
export { UpdateProgressCard } from "./UpdateProgressCard";
export { SoftwareUpdatesCard } from "./SoftwareUpdatesCard";
