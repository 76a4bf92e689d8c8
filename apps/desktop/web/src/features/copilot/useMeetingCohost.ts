// The co-pilot state of a meeting in one window: polled from the co-host while this window
// owns it ("own"), copied from the owning window's broadcasts ("mirror"), or left as it is.
import { useEffect, useRef, useState } from "react";
import { broadcastCopilotState, claimCohostOwnership, listenCopilotState, watchCohostOwnership, type InterfaceBus } from "./cohostOwnership";
import { startCohostPolling } from "./cohostPoller";
import { EMPTY_COPILOT, type CopilotState } from "./copilotState";
import { fetchCohostUpdate } from "./fetchCohostUpdate";
import { systemScheduler, type Scheduler } from "./scheduler";
import { shellBus } from "./shellBus";

export type CohostMode = "own" | "mirror" | "off";

/** What the hooks run on; tests give an in-memory bus, fake timers and a fake co-host. */
export interface CohostEnvironment {
  bus: InterfaceBus;
  scheduler: Scheduler;
  fetchUpdate: typeof fetchCohostUpdate;
}

const SHELL_ENVIRONMENT: CohostEnvironment = { bus: shellBus, scheduler: systemScheduler, fetchUpdate: fetchCohostUpdate };

export function useMeetingCohost(
  { meetingId, mode, transcriptCount }: { meetingId: string | null | undefined; mode: CohostMode; transcriptCount: number },
  environment: CohostEnvironment = SHELL_ENVIRONMENT,
): { copilot: CopilotState; busy: boolean } {
  const [copilot, setCopilot] = useState<CopilotState>(EMPTY_COPILOT);
  const [busy, setBusy] = useState(false);
  const current = useRef(copilot);
  const count = useRef(transcriptCount);
  count.current = transcriptCount;
  const show = (next: CopilotState) => {
    current.current = next;
    setCopilot(next);
  };

  // Another meeting starts from nothing.
  const shownMeeting = useRef(meetingId);
  if (shownMeeting.current !== meetingId) {
    shownMeeting.current = meetingId;
    current.current = EMPTY_COPILOT;
    setCopilot(EMPTY_COPILOT);
  }

  const { bus, scheduler, fetchUpdate } = environment;
  useEffect(() => {
    if (!meetingId || mode === "off") return;
    if (mode === "mirror") return listenCopilotState(meetingId, show, bus);
    const stop = startCohostPolling({
      meetingId,
      transcriptCount: () => count.current,
      currentState: () => current.current,
      onState: (next) => {
        show(next);
        broadcastCopilotState(meetingId, next, bus);
      },
      onBusy: setBusy,
      fetchUpdate,
      scheduler,
    });
    return () => {
      stop();
      setBusy(false);
    };
  }, [meetingId, mode, bus, scheduler, fetchUpdate]);

  return { copilot, busy };
}

/** While `active`, this window claims the meeting's co-host (the pop-out while recording). */
export function useCohostClaim(meetingId: string | null | undefined, active: boolean, environment: CohostEnvironment = SHELL_ENVIRONMENT): void {
  const { bus, scheduler } = environment;
  useEffect(() => {
    if (!meetingId || !active) return;
    return claimCohostOwnership(meetingId, bus, scheduler);
  }, [meetingId, active, bus, scheduler]);
}

/** While `active`, whether another window owns the meeting's co-host (the live page). */
export function useCohostOwnedElsewhere(
  meetingId: string | null | undefined,
  active: boolean,
  environment: CohostEnvironment = SHELL_ENVIRONMENT,
): boolean {
  const [ownedElsewhere, setOwnedElsewhere] = useState(false);
  const { bus, scheduler } = environment;
  useEffect(() => {
    setOwnedElsewhere(false);
    if (!meetingId || !active) return;
    return watchCohostOwnership(meetingId, setOwnedElsewhere, bus, scheduler);
  }, [meetingId, active, bus, scheduler]);
  return ownedElsewhere;
}
