// The co-pilot's events between windows, carried by the desktop shell; payloads are checked
// on arrival by the native layer.
import { emitInterfaceEvent, onNativeEvent } from "../../native";
import type { InterfaceBus } from "./cohostOwnership";

export const shellBus: InterfaceBus = {
  emitOwnership: (event) => emitInterfaceEvent("cohost_ownership", event),
  onOwnership: (handler) => onNativeEvent("cohost_ownership", handler),
  emitCopilotState: (event) => emitInterfaceEvent("copilot_state", event),
  onCopilotState: (handler) => onNativeEvent("copilot_state", handler),
};
