// Updates: the two stores, the check and the install against a fake shell (the native
// updater's answers and progress events), and the banner and progress card as rendered.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  checkForUpdates,
  installUpdate,
  SoftwareUpdatesCard,
  startUpdateChecks,
  stopUpdateChecks,
  UpdateBanner,
  UpdateProgressCard,
  useUpdateBannerStore,
  useUpdateProgressStore,
} from "../../src/features/updates";
import { lastCheckLine } from "../../src/features/updates/SoftwareUpdatesCard";
import { formatAgo } from "../../src/lib/relativeTime";
import { useToastStore } from "../../src/stores/toastStore";
import { installFakeShell, removeFakeShell, type FakeShell } from "./fakeShell";

const toasts = () => useToastStore.getState().toasts.map((t) => [t.variant, t.title, t.description]);

beforeEach(() => {
  useToastStore.getState().clear();
  useUpdateBannerStore.getState().clear();
  useUpdateProgressStore.getState().reset();
});
afterEach(() => {
  cleanup();
  removeFakeShell();
  stopUpdateChecks();
  vi.useRealTimers();
});

describe("UpdateProgressStore and UpdateBannerStore", () => {
  it("follows one install from start to installing and back", () => {
    const progress = useUpdateProgressStore.getState();
    progress.start("0.4.0");
    progress.setTotal(-5);
    expect(useUpdateProgressStore.getState().total).toBeNull();
    progress.setTotal(2048);
    progress.addChunk(1000);
    progress.addChunk(undefined);
    progress.addChunk(24);
    progress.setInstalling();
    expect(useUpdateProgressStore.getState()).toMatchObject({
      active: true,
      version: "0.4.0",
      downloaded: 1024,
      total: 2048,
      phase: "installing",
    });
    progress.reset();
    expect(useUpdateProgressStore.getState()).toMatchObject({ active: false, version: null, downloaded: 0, phase: "idle" });
  });

  it("keeps a dismissal for the same version only", () => {
    const banner = useUpdateBannerStore.getState();
    banner.setAvailable("0.4.0");
    banner.dismiss();
    banner.setAvailable("0.4.0");
    expect(useUpdateBannerStore.getState()).toMatchObject({ version: "0.4.0", dismissed: true });
    banner.setAvailable("0.4.1");
    expect(useUpdateBannerStore.getState()).toMatchObject({ version: "0.4.1", dismissed: false });
  });
});

describe("formatAgo and the settings card's status line", () => {
  it.each([
    [0, "just now"],
    [4_400, "just now"],
    [5_000, "5s ago"],
    [59_000, "59s ago"],
    [60_000, "1m ago"],
    [89_000, "1m ago"],
    [90_000, "2m ago"],
    [59 * 60_000, "59m ago"],
    [60 * 60_000, "1h ago"],
    [150 * 60_000, "3h ago"],
  ])("%i ms ago reads %s", (elapsed, text) => {
    expect(formatAgo(1_000_000, 1_000_000 + elapsed)).toBe(text);
  });

  it("names the last result", () => {
    const at = 1_000_000;
    expect(lastCheckLine(null)).toBe("Auto-checked at app launch — click to re-check now.");
    expect(lastCheckLine({ result: { kind: "up_to_date" }, at }, at + 30_000)).toBe(
      "You're on the latest. Last checked 30s ago.",
    );
    expect(lastCheckLine({ result: { kind: "available", version: "0.4.0" }, at }, at)).toBe(
      "Update 0.4.0 available — click “Update now”. Last checked just now.",
    );
    expect(lastCheckLine({ result: { kind: "error", message: "offline" }, at }, at + 120_000)).toBe(
      "Couldn't check (offline). Last attempt 2m ago.",
    );
    expect(lastCheckLine({ result: { kind: "unsupported" }, at })).toBe("Updates require the desktop app.");
  });
});

interface ShellScript {
  offers?: (string | null | Error)[];
  recording?: (string | null | Error)[];
  install?: (shell: FakeShell) => Promise<unknown>;
}

/** A shell whose updater offers the given versions in turn and reports a recording as told. */
function updaterShell(script: ShellScript): FakeShell {
  const offers = [...(script.offers ?? [])];
  const recording = [...(script.recording ?? [])];
  const shell: FakeShell = installFakeShell(async (command) => {
    if (command === "plugin:updater|check") {
      const next = offers.length > 1 ? offers.shift() : offers[0];
      if (next instanceof Error) throw next.message;
      return next ? { version: next, currentVersion: "0.3.36", date: "", body: "" } : null;
    }
    if (command === "current_session_meeting_id") {
      const next = recording.length > 1 ? recording.shift() : (recording[0] ?? null);
      if (next instanceof Error) throw next.message;
      return next;
    }
    if (command === "plugin:updater|download_and_install") return script.install ? script.install(shell) : null;
    return null;
  });
  return shell;
}

const calls = (shell: FakeShell) => shell.invoke.mock.calls.map(([command]) => command);

describe("checkForUpdates", () => {
  it("is unsupported outside the desktop app", async () => {
    expect(await checkForUpdates("manual")).toEqual({ kind: "unsupported" });
  });

  it("sets or clears the banner, and toasts only for a manual check", async () => {
    updaterShell({ offers: ["0.4.0", null, new Error("network down")] });
    expect(await checkForUpdates("launch")).toEqual({ kind: "available", version: "0.4.0" });
    expect(useUpdateBannerStore.getState().version).toBe("0.4.0");
    expect(await checkForUpdates("background")).toEqual({ kind: "up_to_date" });
    expect(useUpdateBannerStore.getState().version).toBeNull();
    expect(await checkForUpdates("background")).toEqual({ kind: "error", message: "network down" });
    expect(toasts()).toEqual([]);
    expect(await checkForUpdates("manual")).toEqual({ kind: "error", message: "network down" });
    expect(toasts()).toEqual([["error", "Couldn't check for updates", "network down"]]);
  });

  it("manual checks say what they found", async () => {
    updaterShell({ offers: ["0.4.0", null] });
    await checkForUpdates("manual");
    await checkForUpdates("manual");
    expect(toasts()).toEqual([
      ["info", "Velmor 0.4.0 is available", "Click “Update now” to install."],
      ["success", "You're up to date", "Velmor is on the latest version."],
    ]);
  });

  it("checks at launch and every 30 minutes, with one interval per page", async () => {
    vi.useFakeTimers();
    const shell = updaterShell({ offers: [null] });
    startUpdateChecks();
    startUpdateChecks();
    const checks = () => calls(shell).filter((command) => command === "plugin:updater|check").length;
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(30 * 60 * 1000);
    expect(checks()).toBe(3);
  });
});

describe("installUpdate", () => {
  it("downloads with progress, then relaunches", async () => {
    const seen: unknown[] = [];
    const shell = updaterShell({
      offers: ["0.4.0"],
      install: async (fake) => {
        fake.deliver("updater://download-progress", { event: "Started", data: { contentLength: 3 * 1024 * 1024 } });
        fake.deliver("updater://download-progress", { event: "Progress", data: { chunkLength: 1024 * 1024 } });
        seen.push({ ...useUpdateProgressStore.getState() });
        fake.deliver("updater://download-progress", { event: "Progress", data: { chunkLength: 2 * 1024 * 1024 } });
        fake.deliver("updater://download-progress", { event: "Finished" });
        seen.push(useUpdateProgressStore.getState().phase);
        return null;
      },
    });
    expect(await installUpdate()).toEqual({ kind: "available", version: "0.4.0" });
    expect(seen[0]).toMatchObject({ active: true, version: "0.4.0", downloaded: 1024 * 1024, total: 3 * 1024 * 1024 });
    expect(seen[1]).toBe("installing");
    expect(calls(shell)).toEqual([
      "current_session_meeting_id",
      "plugin:updater|check",
      "plugin:updater|download_and_install",
      "current_session_meeting_id",
      "plugin:process|restart",
    ]);
  });

  it.each([
    ["a running recording", "meeting-1"],
    ["a failed question about the recording", new Error("registry poisoned")],
  ])("installs nothing with %s", async (_name, recording) => {
    useUpdateBannerStore.getState().setAvailable("0.4.0");
    const shell = updaterShell({ offers: ["0.4.0"], recording: [recording] });
    expect(await installUpdate()).toEqual({ kind: "skipped_recording" });
    expect(calls(shell)).toEqual(["current_session_meeting_id"]);
    expect(toasts()).toEqual([["warning", "Recording in progress", "Finish your recording, then update."]]);
    expect(useUpdateBannerStore.getState().version).toBe("0.4.0");
  });

  it.each([
    ["starts", "meeting-2"],
    ["cannot be ruled out", new Error("no answer")],
  ])("does not relaunch when a recording %s during the download", async (_name, recording) => {
    const shell = updaterShell({ offers: ["0.4.0"], recording: [null, recording] });
    expect(await installUpdate()).toEqual({ kind: "skipped_recording" });
    expect(calls(shell)).not.toContain("plugin:process|restart");
    expect(useUpdateProgressStore.getState().active).toBe(false);
    expect(toasts()[0].slice(0, 2)).toEqual(["warning", "Restart postponed"]);
  });

  it("resets the progress and says why when the download fails", async () => {
    updaterShell({
      offers: ["0.4.0"],
      install: async () => {
        throw "update signature does not match the downloaded file";
      },
    });
    expect(await installUpdate()).toEqual({
      kind: "error",
      message: "update signature does not match the downloaded file",
    });
    expect(useUpdateProgressStore.getState().active).toBe(false);
    expect(toasts()).toEqual([["error", "Update failed", "update signature does not match the downloaded file"]]);
  });

  it("runs one install at a time: the settings card's button waits while the banner's install runs", async () => {
    useUpdateBannerStore.getState().setAvailable("0.4.0");
    let finish: () => void = () => undefined;
    const shell = updaterShell({
      offers: ["0.4.0"],
      install: (fake) => {
        fake.deliver("updater://download-progress", { event: "Started", data: { contentLength: 1024 } });
        return new Promise<null>((resolve) => (finish = () => resolve(null)));
      },
    });
    render(
      <>
        <UpdateBanner />
        <SoftwareUpdatesCard />
      </>,
    );
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Update now" })));
    await vi.waitFor(() => expect(useUpdateProgressStore.getState().active).toBe(true));
    const settingsButton = screen.getByRole("button", { name: "Update to v0.4.0" });
    expect(settingsButton.hasAttribute("disabled")).toBe(true);

    // A press that gets through all the same joins the running install.
    const second = installUpdate();
    await act(async () => finish());
    expect(await second).toEqual({ kind: "available", version: "0.4.0" });
    expect(calls(shell).filter((command) => command === "plugin:updater|download_and_install")).toHaveLength(1);
    expect(toasts()).toEqual([]);
  });

  it("holds the settings card's button from the banner's press on, while the install still checks for a recording", async () => {
    useUpdateBannerStore.getState().setAvailable("0.4.0");
    let answerRecording: (meetingId: string | null) => void = () => undefined;
    installFakeShell(async (command) => {
      if (command === "current_session_meeting_id") return new Promise((resolve) => (answerRecording = resolve));
      return null;
    });
    render(
      <>
        <UpdateBanner />
        <div data-testid="settings">
          <SoftwareUpdatesCard />
        </div>
      </>,
    );
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Update now" })));
    expect(useUpdateProgressStore.getState().active).toBe(false); // not downloading yet
    const settingsButton = within(screen.getByTestId("settings")).getByRole("button", { name: "Update to v0.4.0" });
    expect(settingsButton.hasAttribute("disabled")).toBe(true);
    await act(async () => answerRecording("m1"));
    await vi.waitFor(() => expect(settingsButton.hasAttribute("disabled")).toBe(false));
    expect(toasts()).toEqual([["warning", "Recording in progress", "Finish your recording, then update."]]);
  });

  it("clears the banner when nothing is on offer any more", async () => {
    useUpdateBannerStore.getState().setAvailable("0.4.0");
    updaterShell({ offers: [null] });
    expect(await installUpdate()).toEqual({ kind: "up_to_date" });
    expect(useUpdateBannerStore.getState().version).toBeNull();
  });
});

describe("UpdateBanner and UpdateProgressCard", () => {
  it("shows the banner until dismissed, and again for a newer version", () => {
    render(<UpdateBanner />);
    expect(screen.queryByRole("status")).toBeNull();
    act(() => useUpdateBannerStore.getState().setAvailable("0.4.0"));
    expect(screen.getByRole("status").textContent).toContain("Velmor v0.4.0 is available.");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss — update later from Settings" }));
    expect(screen.queryByRole("status")).toBeNull();
    act(() => useUpdateBannerStore.getState().setAvailable("0.4.1"));
    expect(screen.getByRole("status").textContent).toContain("v0.4.1");
  });

  it("shows a percentage when the size is known and a pulsing bar when it is not", () => {
    render(<UpdateProgressCard />);
    act(() => {
      useUpdateProgressStore.getState().start("0.4.0");
      useUpdateProgressStore.getState().setTotal(10 * 1024 * 1024);
      useUpdateProgressStore.getState().addChunk(2.5 * 1024 * 1024);
    });
    const card = screen.getByRole("status", { name: "Update progress" });
    expect(card.textContent).toContain("Downloading Velmor 0.4.0");
    expect(card.textContent).toContain("25% · 2.5/10.0 MB");
    expect(card.textContent).toContain("Velmor restarts when the download finishes.");

    act(() => useUpdateProgressStore.getState().setTotal(null));
    expect(card.textContent).toContain("2.5 MB");
    expect(card.textContent).not.toContain("%");
    expect(screen.getByTestId("update-progress-pulse")).toBeTruthy();

    act(() => useUpdateProgressStore.getState().setInstalling());
    expect(card.textContent).toContain("Installing update…");
    expect(card.textContent).toContain("Velmor will restart in a moment.");
  });

  it("offers the settings card's buttons only inside the desktop app", () => {
    render(<SoftwareUpdatesCard />);
    expect(screen.getByText("dev", { exact: false }).textContent).toBe("vdev");
    expect(screen.getByRole("button", { name: "Check for updates" }).hasAttribute("disabled")).toBe(true);
  });
});
