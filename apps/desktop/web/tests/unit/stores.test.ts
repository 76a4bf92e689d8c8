import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setCrashReporter } from "../../src/lib/crashReporting";
import { syncLabel } from "../../src/features/layout/SyncStatusPill";
import { useSyncStatusStore } from "../../src/stores/syncStatusStore";
import { DEFAULT_TOAST_DURATION_MS, Toasts, useToastStore } from "../../src/stores/toastStore";

describe("ToastStore", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useToastStore.getState().clear();
    // Reports made while no reporter is set wait for the next one: hand an earlier test's
    // reports to a reporter that drops them, so each test sees only its own.
    setCrashReporter({ reportError: () => {}, reportToast: () => {} });
    setCrashReporter(null);
  });
  afterEach(() => {
    vi.useRealTimers();
    setCrashReporter(null);
  });

  it("keeps toasts in order and removes each after its duration (4 s by default)", () => {
    const first = Toasts.info("First");
    const second = useToastStore.getState().push({ title: "Second", variant: "success", duration: 10_000 });
    expect(first).toMatch(/^tst_\d+_[0-9a-z]{4}$/);
    expect(useToastStore.getState().toasts.map((toast) => toast.title)).toEqual(["First", "Second"]);
    vi.advanceTimersByTime(DEFAULT_TOAST_DURATION_MS);
    expect(useToastStore.getState().toasts.map((toast) => toast.id)).toEqual([second]);
    vi.advanceTimersByTime(6_000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it("keeps a toast with duration 0 until it is dismissed", () => {
    const id = useToastStore.getState().push({ title: "Sticky", variant: "warning", duration: 0 });
    vi.advanceTimersByTime(60 * 60_000);
    expect(useToastStore.getState().toasts).toHaveLength(1);
    useToastStore.getState().dismiss(id);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it("hands error and warning toasts, and only those, to crash reporting", () => {
    const reported: string[] = [];
    setCrashReporter({ reportError: () => {}, reportToast: (toast) => void reported.push(`${toast.variant}:${toast.title}`) });
    Toasts.error("Couldn't save", "disk full");
    Toasts.warning("Slow network");
    Toasts.success("Saved");
    Toasts.info("FYI");
    expect(reported).toEqual(["error:Couldn't save", "warning:Slow network"]);
  });

  it("still shows the toast when crash reporting fails", () => {
    setCrashReporter({
      reportError: () => {},
      reportToast: () => {
        throw new Error("reporter down");
      },
    });
    Toasts.error("Still shown");
    expect(useToastStore.getState().toasts.map((toast) => toast.title)).toEqual(["Still shown"]);
  });
});

describe("SyncStatusStore", () => {
  it("starts online, last synced two minutes ago, and marks synced", () => {
    const state = useSyncStatusStore.getState();
    expect(state.status).toBe("online");
    expect(state.pendingItems).toBe(0);
    expect(Date.now() - state.lastSyncedAt!.getTime()).toBeGreaterThanOrEqual(120_000);
    state.setStatus("offline");
    state.setPending(3);
    useSyncStatusStore.getState().markSynced();
    expect(useSyncStatusStore.getState()).toMatchObject({ status: "online", pendingItems: 0 });
    expect(Date.now() - useSyncStatusStore.getState().lastSyncedAt!.getTime()).toBeLessThan(1000);
  });

  it("finishes \"Sync now\" itself, even when the pill that started it is gone", () => {
    vi.useFakeTimers();
    try {
      useSyncStatusStore.getState().syncNow();
      expect(useSyncStatusStore.getState()).toMatchObject({ status: "syncing", pendingItems: 3 });
      vi.advanceTimersByTime(1199);
      expect(useSyncStatusStore.getState().status).toBe("syncing");
      vi.advanceTimersByTime(1);
      expect(useSyncStatusStore.getState()).toMatchObject({ status: "online", pendingItems: 0 });
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["online", 0, "Synced"],
    ["syncing", 3, "Syncing 3 · 3 queued"],
    ["offline", 0, "Offline"],
    ["offline", 1, "Offline · 1 queued"],
  ] as const)("labels %s with %d pending as %j", (status, pending, label) => {
    expect(syncLabel(status, pending)).toBe(label);
  });
});
