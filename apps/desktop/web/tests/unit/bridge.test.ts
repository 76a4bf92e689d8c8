import { afterEach, describe, expect, it, vi } from "vitest";
import { emit, invoke, isDesktopShell, isMainWindow, listen, windowLabel } from "../../src/native/bridge";
import { onDeepLinks } from "../../src/native/events";
import { appVersion, currentDeepLinks, openExternal } from "../../src/native/plugins";
import type { VelmorInternals } from "../../src/native/internals";

function fakeInternals(label: string, answer: (command: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const listeners = new Map<string, ((payload: unknown) => void)[]>();
  const internals: VelmorInternals = {
    label,
    invoke: vi.fn(answer),
    listen: (event, handler) => {
      listeners.set(event, [...(listeners.get(event) ?? []), handler]);
      return () => listeners.set(event, (listeners.get(event) ?? []).filter((h) => h !== handler));
    },
    emit: async (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
  };
  window.__VELMOR_INTERNALS__ = internals;
  return internals;
}

afterEach(() => {
  delete window.__VELMOR_INTERNALS__;
});

describe("outside the desktop shell", () => {
  it("answers the harmless fallbacks", async () => {
    expect(isDesktopShell()).toBe(false);
    expect(windowLabel()).toBeNull();
    expect(isMainWindow()).toBe(true);
    const handler = vi.fn();
    const unlisten = listen("session_state", handler);
    await emit("copilot_state", { open: true });
    unlisten();
    expect(handler).not.toHaveBeenCalled();
    await expect(invoke("ping")).rejects.toThrow("ping: not running in the desktop app");
    await expect(appVersion()).resolves.toBeNull();
    await expect(currentDeepLinks()).resolves.toEqual([]);
  });
});

describe("inside the desktop shell", () => {
  it("passes named arguments through and turns a command's error string into the message", async () => {
    const internals = fakeInternals("main", async (command) => {
      if (command === "stop_recording") throw "no recording in progress";
      return { ok: true };
    });
    await expect(invoke("start_recording", { meetingId: "m1" })).resolves.toEqual({ ok: true });
    expect(internals.invoke).toHaveBeenCalledWith("start_recording", { meetingId: "m1" });
    const failure = await invoke("stop_recording").catch((error: Error) => error);
    expect(failure).toMatchObject({ name: "NativeCommandError", message: "no recording in progress" });
  });

  it("tells the main window from the companion windows", () => {
    fakeInternals("main", async () => null);
    expect([isDesktopShell(), windowLabel(), isMainWindow()]).toEqual([true, "main", true]);
    fakeInternals("pill", async () => null);
    expect([windowLabel(), isMainWindow()]).toEqual(["pill", false]);
  });

  it("calls plugin commands by their full name and reads deep-link payloads defensively", async () => {
    const internals = fakeInternals("main", async (command) =>
      command === "plugin:deep-link|get_current" ? null : undefined,
    );
    await openExternal("https://example.com/");
    expect(internals.invoke).toHaveBeenCalledWith("plugin:shell|open", { path: "https://example.com/" });
    await expect(currentDeepLinks()).resolves.toEqual([]);

    const received: string[][] = [];
    const stop = onDeepLinks((urls) => received.push(urls));
    await emit("deep-link://new-url", ["velmor://share/a", 7]);
    await emit("deep-link://new-url", "velmor://poll/b");
    stop();
    await emit("deep-link://new-url", ["velmor://share/c"]);
    expect(received).toEqual([["velmor://share/a"], ["velmor://poll/b"]]);
  });
});
