// The owner's side of the co-pilot: asks the co-host for news 25 s after polling starts and
// every 30 s from that same start, only when the transcript has grown, and merges what it
// answers into the state the co-pilot shows.
import { reportError } from "../../lib/crashReporting";
import type { CopilotState } from "./copilotState";
import type { CohostKnown, CohostUpdate } from "./fetchCohostUpdate";
import { mergeUnique } from "./mergeUnique";
import { systemScheduler, type Scheduler } from "./scheduler";

export const FIRST_POLL_MS = 25_000;
export const POLL_INTERVAL_MS = 30_000;
export const MIN_FINALS_FOR_POLL = 4;

export interface CohostPollerOptions {
  meetingId: string;
  /** The number of final transcript segments so far. */
  transcriptCount: () => number;
  /** The state shown now; polling continues from it. */
  currentState: () => CopilotState;
  onState: (state: CopilotState) => void;
  onBusy: (busy: boolean) => void;
  fetchUpdate: (meetingId: string, known: CohostKnown, signal: AbortSignal) => Promise<CohostUpdate>;
  scheduler?: Scheduler;
}

export function mergeCohostUpdate(previous: CopilotState, update: CohostUpdate): CopilotState {
  return {
    suggestions: update.suggestions.length > 0 ? update.suggestions : previous.suggestions,
    actionItems: mergeUnique(previous.actionItems, update.new_action_items),
    decisions: mergeUnique(previous.decisions, update.new_decisions),
    flags: mergeUnique(previous.flags, update.new_flags),
  };
}

/** Starts polling; the returned function stops the timers and aborts a request in flight. */
export function startCohostPolling(options: CohostPollerOptions): () => void {
  const scheduler = options.scheduler ?? systemScheduler;
  let lastPolledCount = 0;
  let inFlight: AbortController | null = null;

  const poll = async () => {
    const count = options.transcriptCount();
    if (inFlight || count < MIN_FINALS_FOR_POLL || count <= lastPolledCount) return;
    const controller = new AbortController();
    inFlight = controller;
    options.onBusy(true);
    const previous = options.currentState();
    try {
      const update = await options.fetchUpdate(
        options.meetingId,
        { action_items: previous.actionItems, decisions: previous.decisions, flags: previous.flags },
        controller.signal,
      );
      if (controller.signal.aborted) return;
      lastPolledCount = count;
      // Merged into the state shown now, which a mirror update may have changed meanwhile.
      options.onState(mergeCohostUpdate(options.currentState(), update));
    } catch (error) {
      if (controller.signal.aborted) return;
      reportError("renderer.manual", error, { flow: "meeting_cohost", step: "poll", meeting_id: options.meetingId });
    } finally {
      if (inFlight === controller) {
        inFlight = null;
        options.onBusy(false);
      }
    }
  };

  const first = scheduler.setTimeout(() => void poll(), FIRST_POLL_MS);
  const repeating = scheduler.setInterval(() => void poll(), POLL_INTERVAL_MS);
  return () => {
    scheduler.clearTimeout(first);
    scheduler.clearInterval(repeating);
    const request = inFlight;
    inFlight = null;
    if (request) {
      request.abort();
      options.onBusy(false);
    }
  };
}
