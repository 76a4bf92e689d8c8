// The document page's status polling on fake timers: the read every 1.5 s, taking a row
// whose state changed, and the notice after 90 s without a change.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentRecord } from "./types";

const fetchDocument = vi.fn<(id: string) => Promise<DocumentRecord | null>>();
vi.mock("./documentsApi", () => ({ fetchDocument: (id: string) => fetchDocument(id) }));
const { useStatusPolling } = await import("./useStatusPolling");

const row = (state: string): DocumentRecord => ({ id: "d1", state, name: "NDA", fields: [] }) as unknown as DocumentRecord;

beforeEach(() => {
  vi.useFakeTimers();
  fetchDocument.mockReset();
});
afterEach(() => vi.useRealTimers());

async function advance(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("useStatusPolling", () => {
  it.each(["analyzed", "failed", "filled", "uploaded"])("does not poll a document that is %s", async (state) => {
    renderHook(() => useStatusPolling(row(state), () => {}));
    await advance(100_000);
    expect(fetchDocument).not.toHaveBeenCalled();
  });

  it("reads every 1.5 s, shows the notice at 90 s, keeps polling, and takes the row once its state changes", async () => {
    fetchDocument.mockResolvedValue(row("analyzing"));
    const take = vi.fn();
    let current = row("analyzing");
    const { result, rerender } = renderHook(() => useStatusPolling(current, take));

    await advance(1_499);
    expect(fetchDocument).not.toHaveBeenCalled();
    await advance(1);
    expect(fetchDocument).toHaveBeenCalledWith("d1");
    await advance(89_999 - 1_500);
    expect(result.current).toBe(false);
    await advance(1);
    expect(result.current).toBe(true);
    const readsAtNotice = fetchDocument.mock.calls.length;
    expect(readsAtNotice).toBe(60);

    const analyzed = row("analyzed");
    fetchDocument.mockResolvedValue(analyzed);
    await advance(1_500);
    expect(take).toHaveBeenCalledWith(analyzed);
    expect(take).toHaveBeenCalledTimes(1);

    // The page takes the row: polling ends and the notice goes.
    current = analyzed;
    rerender();
    expect(result.current).toBe(false);
    await advance(10_000);
    expect(fetchDocument.mock.calls.length).toBe(readsAtNotice + 1);
  });

  it("starts the 90 s again for a new polled state, and lets no reads pile up behind a slow one", async () => {
    let answer: (value: DocumentRecord) => void = () => {};
    fetchDocument.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    let current = row("analyzing");
    const { result, rerender } = renderHook(() => useStatusPolling(current, () => {}));
    await advance(15_000);
    expect(fetchDocument).toHaveBeenCalledTimes(1);

    answer(row("analyzing"));
    current = row("filling");
    rerender();
    await advance(89_000);
    expect(result.current).toBe(false);
    await advance(1_000);
    expect(result.current).toBe(true);
  });

  it("goes on polling after a failed read", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fetchDocument.mockRejectedValueOnce(new Error("offline")).mockResolvedValue(row("failed"));
    const take = vi.fn();
    renderHook(() => useStatusPolling(row("filling"), take));
    await advance(3_000);
    expect(take).toHaveBeenCalledWith(row("failed"));
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});
