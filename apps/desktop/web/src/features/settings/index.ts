// The settings page with its six tabs; other areas hand in their cards through `SettingsSlots`.
export { SettingsPage, type SettingsSlots } from "./SettingsPage";
export { isEchoCancellationEnabled, AEC_ENABLED_KEY, canRemoveTwoStepMethod } from "./settingsLogic";
export { SettingToggle } from "./SettingToggle";
export { TwoStepMethodsCard, twoStepMethods, twoStepMethodLabel, type TwoStepMethod } from "./TwoStepMethodsCard";
