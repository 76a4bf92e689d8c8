import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TimeoutError, withTimeout } from "../../src/lib/withTimeout";

describe("withTimeout", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("settles like the promise when it settles first, and clears its timer", async () => {
    await expect(withTimeout(Promise.resolve(7), 1000, "answer")).resolves.toBe(7);
    await expect(withTimeout(Promise.reject(new Error("boom")), 1000, "answer")).rejects.toThrow("boom");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("rejects with a TimeoutError naming the label and the time when the time runs out", async () => {
    let finish!: (value: string) => void;
    const slow = new Promise<string>((resolve) => (finish = resolve));
    const guarded = withTimeout(slow, 8000, "stop_recording");
    vi.advanceTimersByTime(8000);
    const error = await guarded.catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(TimeoutError);
    expect(error).toMatchObject({ name: "TimeoutError", message: "stop_recording timed out after 8000ms" });
    // A late answer changes nothing, and the original promise still runs to its end.
    finish("late");
    await expect(slow).resolves.toBe("late");
  });
});
