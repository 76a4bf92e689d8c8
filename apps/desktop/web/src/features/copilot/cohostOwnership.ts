// Exactly one window polls a meeting's co-host. The window that owns it (the pop-out) says
// so every 5 s; the other (the live page) mirrors the owner's state while it hears it, and
// polls itself again once the owner lets go or has been silent for more than 16 s.
import type { CopilotState } from "./copilotState";
import { systemScheduler, type Scheduler } from "./scheduler";

export const OWNERSHIP_HEARTBEAT_MS = 5_000;
export const OWNER_STALE_MS = 16_000;

export type OwnershipState = "owned" | "released";

export interface CohostOwnershipEvent {
  state: OwnershipState;
  meetingId: string;
}

export interface CopilotStateEvent {
  meetingId: string;
  copilot: CopilotState;
}

/**
 * The events between interface windows. Emitting reaches every window, this one included;
 * outside the desktop shell nothing is sent and nothing arrives.
 */
export interface InterfaceBus {
  emitOwnership: (event: CohostOwnershipEvent) => Promise<void>;
  onOwnership: (handler: (event: CohostOwnershipEvent) => void) => () => void;
  emitCopilotState: (event: CopilotStateEvent) => Promise<void>;
  onCopilotState: (handler: (event: CopilotStateEvent) => void) => () => void;
}

function sent(promise: Promise<void>): void {
  // A lost heartbeat is made up by the next one; a lost release by the staleness check.
  void promise.catch((error: unknown) => console.warn("co-host event not sent", error));
}

/** Claims the meeting's co-host: "owned" now and every 5 s; the stop function releases it. */
export function claimCohostOwnership(meetingId: string, bus: InterfaceBus, scheduler: Scheduler = systemScheduler): () => void {
  const beat = () => sent(bus.emitOwnership({ state: "owned", meetingId }));
  beat();
  const heartbeat = scheduler.setInterval(beat, OWNERSHIP_HEARTBEAT_MS);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    scheduler.clearInterval(heartbeat);
    releaseCohostOwnership(meetingId, bus);
  };
}

export function releaseCohostOwnership(meetingId: string, bus: InterfaceBus): void {
  sent(bus.emitOwnership({ state: "released", meetingId }));
}

/**
 * Reports whether another window owns the meeting's co-host, only when that changes:
 * true on "owned", false on "released" or after more than 16 s without a heartbeat.
 */
export function watchCohostOwnership(
  meetingId: string,
  onChange: (ownedElsewhere: boolean) => void,
  bus: InterfaceBus,
  scheduler: Scheduler = systemScheduler,
): () => void {
  let reported = false;
  let lastOwnedAt = 0;
  const report = (owned: boolean) => {
    if (owned === reported) return;
    reported = owned;
    onChange(owned);
  };
  const stopListening = bus.onOwnership((event) => {
    if (event.meetingId !== meetingId) return;
    if (event.state === "owned") {
      lastOwnedAt = scheduler.now();
      report(true);
    } else {
      report(false);
    }
  });
  const staleness = scheduler.setInterval(() => {
    if (reported && scheduler.now() - lastOwnedAt > OWNER_STALE_MS) report(false);
  }, OWNERSHIP_HEARTBEAT_MS);
  return () => {
    stopListening();
    scheduler.clearInterval(staleness);
  };
}

export function broadcastCopilotState(meetingId: string, copilot: CopilotState, bus: InterfaceBus): void {
  sent(bus.emitCopilotState({ meetingId, copilot }));
}

export function listenCopilotState(meetingId: string, callback: (copilot: CopilotState) => void, bus: InterfaceBus): () => void {
  return bus.onCopilotState((event) => {
    if (event.meetingId === meetingId) callback(event.copilot);
  });
}
