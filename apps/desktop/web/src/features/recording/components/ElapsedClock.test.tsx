import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ElapsedClock } from "./ElapsedClock";

const STARTED = Date.UTC(2026, 0, 5, 9, 0, 0);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("ElapsedClock", () => {
  it("reads the time every 250 ms but writes the page only when the shown second changes", () => {
    vi.useFakeTimers({ now: STARTED + 400 });
    const phase = { kind: "recording", startedAt: STARTED, systemAudio: true, channels: 2, baselineMs: 60_000 } as const;
    const { container } = render(<ElapsedClock phase={phase} durationSeconds={null} />);
    expect(container.textContent).toBe("1:00");
    const observer = new MutationObserver(() => {});
    observer.observe(container, { subtree: true, childList: true, characterData: true });
    const writes: string[] = [];
    for (let tick = 0; tick < 8; tick += 1) {
      act(() => vi.advanceTimersByTime(250));
      if (observer.takeRecords().length > 0) writes.push(container.textContent ?? "");
    }
    observer.disconnect();
    expect(writes).toEqual(["1:01", "1:02"]);
  });

  it("shows the stored duration while paused, without ticking", () => {
    vi.useFakeTimers({ now: STARTED });
    const { container } = render(<ElapsedClock phase={{ kind: "paused" }} durationSeconds={75} />);
    act(() => vi.advanceTimersByTime(5_000));
    expect(container.textContent).toBe("1:15");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keeps the recorded time while starting, saving, finalizing and in error", () => {
    vi.useFakeTimers({ now: STARTED + 95_000 });
    const recording = { kind: "recording", startedAt: STARTED, systemAudio: true, channels: 2, baselineMs: 60_000 } as const;
    const { container, rerender } = render(<ElapsedClock phase={{ kind: "starting" }} durationSeconds={60} />);
    expect(container.textContent).toBe("1:00");
    rerender(<ElapsedClock phase={recording} durationSeconds={60} />);
    expect(container.textContent).toBe("2:35");
    for (const phase of [{ kind: "stopping" }, { kind: "finalizing", progress: { phase: "marking" } }, { kind: "error", message: "x" }] as const) {
      rerender(<ElapsedClock phase={phase} durationSeconds={60} />);
      act(() => vi.advanceTimersByTime(5_000));
      expect(container.textContent).toBe("2:35");
    }
  });
});
