// The co-pilot's events between windows, carried by the desktop shell.
import { emit, listen } from "../../native/bridge";
import type { CohostOwnershipEvent, CopilotStateEvent, InterfaceBus } from "./cohostOwnership";

export const shellBus: InterfaceBus = {
  emitOwnership: (event) => emit("cohost_ownership", event),
  onOwnership: (handler) => listen<CohostOwnershipEvent>("cohost_ownership", handler),
  emitCopilotState: (event) => emit("copilot_state", event),
  onCopilotState: (handler) => listen<CopilotStateEvent>("copilot_state", handler),
};
