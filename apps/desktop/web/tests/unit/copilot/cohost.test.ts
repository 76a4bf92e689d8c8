// The live co-pilot: merging, poll gating on a fake clock, and the single-owner protocol
// between two interface windows sharing one event bus.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setCrashReporter } from "../../../src/lib/crashReporting";
import {
  claimCohostOwnership,
  watchCohostOwnership,
  type CohostOwnershipEvent,
  type CopilotStateEvent,
  type InterfaceBus,
} from "../../../src/features/copilot/cohostOwnership";
import type { CohostKnown, CohostUpdate } from "../../../src/features/copilot/fetchCohostUpdate";
import { mergeUnique } from "../../../src/features/copilot/mergeUnique";
import { systemScheduler } from "../../../src/features/copilot/scheduler";
import {
  useCohostClaim,
  useCohostOwnedElsewhere,
  useMeetingCohost,
  type CohostEnvironment,
} from "../../../src/features/copilot/useMeetingCohost";

const MEETING = "m-1";

/** One event bus for every window of the test, delivering as the shell does (to all, the sender included). */
function sharedBus(): InterfaceBus & { ownership: CohostOwnershipEvent[] } {
  const ownershipListeners = new Set<(event: CohostOwnershipEvent) => void>();
  const stateListeners = new Set<(event: CopilotStateEvent) => void>();
  const ownership: CohostOwnershipEvent[] = [];
  return {
    ownership,
    emitOwnership: async (event) => {
      ownership.push(event);
      ownershipListeners.forEach((listener) => listener(event));
    },
    onOwnership: (listener) => (ownershipListeners.add(listener), () => ownershipListeners.delete(listener)),
    emitCopilotState: async (event) => stateListeners.forEach((listener) => listener(event)),
    onCopilotState: (listener) => (stateListeners.add(listener), () => stateListeners.delete(listener)),
  };
}

const update = (fields: Partial<CohostUpdate>): CohostUpdate => ({
  suggestions: [],
  new_action_items: [],
  new_decisions: [],
  new_flags: [],
  skipped: false,
  ...fields,
});

/** A co-host that answers from a list and records which window asked what. */
function fakeCohost(answers: (CohostUpdate | Error)[]) {
  const calls: { window: string; known: CohostKnown }[] = [];
  const forWindow = (window: string): CohostEnvironment["fetchUpdate"] =>
    async (_meetingId, known) => {
      calls.push({ window, known });
      const answer = answers.shift() ?? update({});
      if (answer instanceof Error) throw answer;
      return answer;
    };
  return { calls, forWindow };
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  setCrashReporter(null);
});

describe("mergeUnique", () => {
  it.each([
    [[], ["  Send deck  ", ""], ["Send deck"]],
    [["Send the deck"], ["send  THE deck", " Book room ", "book room", "   "], ["Send the deck", "Book room"]],
    [["a"], [], ["a"]],
  ])("%j + %j", (existing, additions, expected) => {
    expect(mergeUnique(existing, additions)).toEqual(expected);
  });
});

describe("polling while this window owns the co-host", () => {
  function ownWindow(count: number, answers: (CohostUpdate | Error)[]) {
    const bus = sharedBus();
    const cohost = fakeCohost(answers);
    const environment: CohostEnvironment = { bus, scheduler: systemScheduler, fetchUpdate: cohost.forWindow("main") };
    const hook = renderHook(
      ({ transcriptCount }) => useMeetingCohost({ meetingId: MEETING, mode: "own", transcriptCount }, environment),
      { initialProps: { transcriptCount: count } },
    );
    return { hook, cohost };
  }

  it("waits for four finals, polls at 25 s, and then only when the transcript grew", async () => {
    const { hook, cohost } = ownWindow(3, [
      update({ suggestions: ["Ask about budget"], new_action_items: ["Send deck"] }),
      update({ new_action_items: ["send  DECK", "Book room"], new_flags: ["Pricing risk"] }),
    ]);
    await advance(25_000);
    expect(cohost.calls).toHaveLength(0);

    hook.rerender({ transcriptCount: 4 });
    await advance(5_000); // the attempt at 30 s: four finals, none polled yet
    expect(cohost.calls).toHaveLength(1);
    expect(hook.result.current.copilot).toEqual({ suggestions: ["Ask about budget"], actionItems: ["Send deck"], decisions: [], flags: [] });

    await advance(30_000); // 60 s: nothing new was said
    expect(cohost.calls).toHaveLength(1);

    hook.rerender({ transcriptCount: 6 });
    await advance(30_000); // 90 s
    expect(cohost.calls[1].known).toEqual({ action_items: ["Send deck"], decisions: [], flags: [] });
    // no suggestions in the answer keeps the earlier ones; a repeated item is not added again
    expect(hook.result.current.copilot).toEqual({
      suggestions: ["Ask about budget"],
      actionItems: ["Send deck", "Book room"],
      decisions: [],
      flags: ["Pricing risk"],
    });
    hook.unmount();
  });

  it("polls first at 25 s, and reports a failure, keeps the state and tries again", async () => {
    const reports: unknown[] = [];
    setCrashReporter({ reportError: (source, error, metadata) => void reports.push([source, (error as Error).message, metadata]), reportToast: () => {} });
    const { hook, cohost } = ownWindow(4, [new Error("HTTP 502"), update({ new_decisions: ["Go"] })]);
    await advance(24_999);
    expect(cohost.calls).toHaveLength(0);
    await advance(1);
    expect(cohost.calls).toHaveLength(1);
    expect(reports).toEqual([["renderer.manual", "HTTP 502", { flow: "meeting_cohost", step: "poll", meeting_id: MEETING }]]);
    expect(hook.result.current.busy).toBe(false);
    await advance(5_000); // a failed poll did not count: the same transcript is asked again
    expect(hook.result.current.copilot.decisions).toEqual(["Go"]);
    hook.unmount();
  });
});

describe("one owner between the main window and the pop-out", () => {
  function mainWindow(environment: CohostEnvironment, count: number) {
    return renderHook(() => {
      const ownedElsewhere = useCohostOwnedElsewhere(MEETING, true, environment);
      const mode = ownedElsewhere ? "mirror" : "own";
      return { mode, ...useMeetingCohost({ meetingId: MEETING, mode, transcriptCount: count }, environment) };
    });
  }

  function popout(environment: CohostEnvironment, count: number) {
    return renderHook(() => {
      useCohostClaim(MEETING, true, environment);
      return useMeetingCohost({ meetingId: MEETING, mode: "own", transcriptCount: count }, environment);
    });
  }

  it("hands polling to the pop-out while it is open, and takes it back when it closes", async () => {
    const bus = sharedBus();
    const cohost = fakeCohost([
      update({ new_action_items: ["From main"] }),
      update({ new_action_items: ["From pop-out"] }),
      update({ new_action_items: ["Main again"] }),
    ]);
    const env = (window: string): CohostEnvironment => ({ bus, scheduler: systemScheduler, fetchUpdate: cohost.forWindow(window) });

    const main = mainWindow(env("main"), 10);
    await advance(25_000);
    expect(cohost.calls.map((call) => call.window)).toEqual(["main"]);

    const pop = popout(env("popout"), 12);
    await advance(0);
    expect(main.result.current.mode).toBe("mirror");

    await advance(60_000);
    // only the pop-out polled, and the main window shows what it found
    expect(cohost.calls.map((call) => call.window)).toEqual(["main", "popout"]);
    expect(main.result.current.copilot.actionItems).toEqual(["From pop-out"]);

    pop.unmount();
    await advance(0);
    expect(main.result.current.mode).toBe("own");
    expect(bus.ownership.at(-1)).toEqual({ state: "released", meetingId: MEETING });
    await advance(25_000);
    expect(cohost.calls.map((call) => call.window)).toEqual(["main", "popout", "main"]);
    expect(cohost.calls[2].known.action_items).toEqual(["From pop-out"]);
    expect(main.result.current.copilot.actionItems).toEqual(["From pop-out", "Main again"]);
    main.unmount();
  });

  it("stops treating a silent owner as owner 16 to 21 s after its last heartbeat, and ignores other meetings", async () => {
    const bus = sharedBus();
    const changes: [number, boolean][] = [];
    const started = Date.now();
    const stopWatching = watchCohostOwnership(MEETING, (owned) => changes.push([Date.now() - started, owned]), bus);
    await bus.emitOwnership({ state: "owned", meetingId: "another" });
    // the pop-out's heartbeats go through a window that crashes at 12 s without a release
    let alive = true;
    const popoutBus: InterfaceBus = { ...bus, emitOwnership: async (event) => (alive ? bus.emitOwnership(event) : undefined) };
    claimCohostOwnership(MEETING, popoutBus);
    await vi.advanceTimersByTimeAsync(12_000);
    alive = false;
    await vi.advanceTimersByTimeAsync(30_000);
    stopWatching();
    expect(bus.ownership.filter((event) => event.meetingId === MEETING)).toHaveLength(3); // at 0, 5 and 10 s
    expect(changes.length).toBe(2);
    expect(changes[0]).toEqual([0, true]);
    const [goneAt, owned] = changes[1];
    expect(owned).toBe(false);
    expect(goneAt - 10_000).toBeGreaterThan(16_000);
    expect(goneAt - 10_000).toBeLessThanOrEqual(21_000);
  });
});
