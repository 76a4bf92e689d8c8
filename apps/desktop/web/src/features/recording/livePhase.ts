// The live page's phase machine: one phase at a time, changed only through `livePhaseReducer`,
// which ignores an event its phase does not accept (a late answer of an abandoned step).

export type FinalizeProgress = { phase: "marking" } | { phase: "done"; chunksInserted: number; durationSeconds: number };

export type LivePhase =
  | { kind: "idle" }
  | { kind: "starting" }
  | { kind: "recording"; startedAt: number; systemAudio: boolean; channels: 1 | 2; baselineMs: number }
  | { kind: "pausing" }
  | { kind: "paused" }
  | { kind: "stopping" }
  | { kind: "finalizing"; progress: FinalizeProgress }
  | { kind: "error"; message: string };

export type LivePhaseEvent =
  | { type: "start" }
  | { type: "started"; startedAt: number; systemAudio: boolean; channels: number; baselineMs: number }
  | { type: "startFailed"; message: string }
  | { type: "resumeFailed" }
  | { type: "meetingIsPaused" }
  | { type: "pause" }
  | { type: "pauseSaved" }
  | { type: "end" }
  | { type: "finalizeProgress"; progress: FinalizeProgress }
  | { type: "fail"; message: string }
  | { type: "dismiss" };

export const INITIAL_PHASE: LivePhase = { kind: "idle" };

/** Phases in which End is ignored and Pause unavailable: a stop or save is under way. */
const BUSY = new Set<LivePhase["kind"]>(["stopping", "finalizing", "pausing"]);

export function isBusy(phase: LivePhase): boolean {
  return BUSY.has(phase.kind);
}

export function livePhaseReducer(phase: LivePhase, event: LivePhaseEvent): LivePhase {
  switch (event.type) {
    case "start":
      return isBusy(phase) ? phase : { kind: "starting" };
    case "started":
      if (phase.kind !== "starting") return phase;
      return {
        kind: "recording",
        startedAt: event.startedAt,
        systemAudio: event.systemAudio,
        channels: event.channels === 2 ? 2 : 1,
        baselineMs: event.baselineMs,
      };
    case "startFailed":
      return phase.kind === "starting" ? { kind: "error", message: event.message } : phase;
    case "resumeFailed":
      return phase.kind === "starting" || phase.kind === "error" ? { kind: "paused" } : phase;
    case "meetingIsPaused":
      return phase.kind === "idle" || phase.kind === "starting" ? { kind: "paused" } : phase;
    case "pause":
      return phase.kind === "recording" ? { kind: "pausing" } : phase;
    case "pauseSaved":
      return phase.kind === "pausing" ? { kind: "paused" } : phase;
    case "end":
      return isBusy(phase) ? phase : { kind: "stopping" };
    case "finalizeProgress":
      return phase.kind === "stopping" || phase.kind === "finalizing" ? { kind: "finalizing", progress: event.progress } : phase;
    case "fail":
      return { kind: "error", message: event.message };
    case "dismiss":
      return phase.kind === "error" ? { kind: "idle" } : phase;
  }
}

/**
 * The elapsed time the header shows, or null where it keeps what it showed last: starting,
 * saving, finalizing and errors do not take the recorded time away. Before anything was
 * shown, that is the stored duration.
 */
export function elapsedMs(phase: LivePhase, now: number, storedDurationSeconds: number | null | undefined): number | null {
  if (phase.kind === "recording") return phase.baselineMs + Math.max(0, now - phase.startedAt);
  if (phase.kind === "paused") return (storedDurationSeconds ?? 0) * 1000;
  return null;
}

export interface StatusLine {
  heading: string;
  subtitle: string;
}

export function statusLine(phase: LivePhase): StatusLine {
  switch (phase.kind) {
    case "finalizing":
      return { heading: phase.progress.phase === "done" ? "Done" : "Wrapping up…", subtitle: "Wrapping up" };
    case "stopping":
      return { heading: "Saving recording…", subtitle: "Auto-saved as you type" };
    case "pausing":
      return { heading: "Pausing…", subtitle: "Auto-saved as you type" };
    case "paused":
      return { heading: "Paused", subtitle: "Resume to keep recording, or end to summarize what you have" };
    case "starting":
      return { heading: "Starting capture…", subtitle: "Initializing the audio device…" };
    case "recording":
      return { heading: "Notes", subtitle: "Auto-saved as you type · transcript captured in the background" };
    default:
      return { heading: "Notes", subtitle: "Auto-saved as you type" };
  }
}
