import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { installFakeShell, type FakeShell } from "./fakeShell";
import { useStandIn } from "./standin";
import { countEverySessionPastTheGates } from "./openGates";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const MINUTE = 60_000;

let standIn: BackendStandIn;
let scan: typeof import("../../src/features/reminders/reminderScan");
let jobs: typeof import("../../src/features/reminders/backgroundJobs");
let BackendClient: typeof import("../../src/backend/client").BackendClient;
let shell: FakeShell;
let bannerFails = false;

const now = new Date();
const inMinutes = (minutes: number) => new Date(now.getTime() + minutes * MINUTE).toISOString();
const later = (minutes: number) => new Date(now.getTime() + minutes * MINUTE);
const banners = () => shell.invoke.mock.calls.filter(([command]) => command === "show_meeting_banner").map(([, args]) => args);

beforeAll(async () => {
  standIn = await useStandIn();
  shell = installFakeShell((command) => {
    if (command === "show_meeting_banner") {
      if (bannerFails) throw "create banner window: no display";
      return null;
    }
    if (command === "run_hardware_probe")
      return { os: "linux", arch: "x86_64", compute_score: 7.5, whisper_realtime_estimate: 3.2, probed_at_unix_ms: 1, probe_version: 1 };
    return null;
  });
  scan = await import("../../src/features/reminders/reminderScan");
  jobs = await import("../../src/features/reminders/backgroundJobs");
  ({ BackendClient } = await import("../../src/backend/client"));
  await countEverySessionPastTheGates();
  // Loading the stores and the backend client is slow on a busy machine.
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [{ ...ADA }],
    ownerColumns: { meetings: "owner_id", calendar_events: "owner_id", profiles: "id" },
    tables: {
      meetings: [
        { id: "standup", owner_id: ADA.id, title: "Standup", status: "scheduled", starts_at: inMinutes(6) },
        { id: "done", owner_id: ADA.id, title: "Old", status: "completed", starts_at: inMinutes(3) },
      ],
      calendar_events: [
        { id: "zoom", owner_id: ADA.id, title: "Budget", notes: null, starts_at: inMinutes(9), metadata: { meeting_url: "https://zoom.us/j/1" }, deleted_at: null },
        { id: "dentist", owner_id: ADA.id, title: "Dentist", notes: null, starts_at: inMinutes(9), metadata: {}, deleted_at: null },
        { id: "begun", owner_id: ADA.id, title: "Sync", notes: null, starts_at: inMinutes(-1), metadata: {}, deleted_at: null },
      ],
      profiles: [{ id: ADA.id, metadata: { theme: "dark", hw_score: { probe_version: 2, probed_at_unix_ms: Date.now() } } }],
    },
  });
  localStorage.clear();
  // Through the interface's own auth store: a scan is for the user it knows to be signed in.
  const { useAuthStore } = await import("../../src/stores/authStore");
  await useAuthStore.getState().init();
  expect((await useAuthStore.getState().signIn(ADA)).ok).toBe(true);
  await vi.waitFor(() => expect(useAuthStore.getState().user?.id).toBe(ADA.id));
  shell.invoke.mockClear();
  bannerFails = false;
});

describe("the reminder scan", () => {
  it("raises a video banner 10 minutes ahead, a meeting's banner from 5 minutes (rounded), each once", async () => {
    await scan.scanUpcomingMeetings(now);
    expect(banners()).toEqual([
      { meetingId: "zoom", title: "Budget", minutesUntil: 9, meetingUrl: "https://zoom.us/j/1", variant: "video", source: "event" },
    ]);
    await scan.scanUpcomingMeetings(later(0.6)); // the standup is 5.4 minutes away
    expect(banners().map((args) => (args as { meetingId: string }).meetingId)).toEqual(["zoom", "standup"]);
    expect(banners()[1]).toEqual({ meetingId: "standup", title: "Standup", minutesUntil: 5, variant: "plain", source: "meeting" });
    expect(scan.takePendingMeetingNav()).toBe("standup");
    expect(scan.takePendingMeetingNav()).toBeNull();
    await scan.scanUpcomingMeetings(later(1));
    expect(banners()).toHaveLength(2);
    expect(localStorage.getItem("velmor:notified:video:event:zoom")).toMatch(/^\d+$/);
  });

  it("raises nothing while the session has not passed its second step", async () => {
    const { useAccountGates } = await import("../../src/stores/accountGates");
    useAccountGates.getState().settle("twoStep", ADA.id, false);
    try {
      await scan.scanUpcomingMeetings(later(0.6));
      expect(banners()).toEqual([]);
      expect(scan.takePendingMeetingNav()).toBeNull();
    } finally {
      useAccountGates.getState().settle("twoStep", ADA.id, true);
    }
  });

  it("scans at once for a session that passes its gates, not a minute after the page load's scan found none", async () => {
    scan.scanForAdmittedUser();
    await vi.waitFor(() => expect(banners().map((banner) => (banner as { meetingId: string }).meetingId)).toContain("zoom"));
  });

  it("tries a banner again at the next scan when showing it failed", async () => {
    bannerFails = true;
    await scan.scanUpcomingMeetings(later(1));
    expect(banners()).toHaveLength(2); // zoom and standup, both refused
    expect(localStorage.getItem("velmor:notified:video:event:zoom")).toBeNull();
    expect(scan.takePendingMeetingNav()).toBeNull();
    bannerFails = false;
    await scan.scanUpcomingMeetings(later(1.5));
    expect(banners()).toHaveLength(4);
    expect(localStorage.getItem("velmor:notified:plain:meeting:standup")).not.toBeNull();
  });
});

describe("a failed reminder scan", () => {
  it("says so in the debug log and tries again at the next tick", async () => {
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    standIn.db.failTable("calendar_events", { code: "XX000", message: "down" });
    await scan.scanUpcomingMeetings(now);
    expect(debug).toHaveBeenCalledWith("pre-meeting notifier scan failed", expect.anything());
    standIn.db.failTable("calendar_events", null);
    debug.mockRestore();
  });
});

describe("a reminder scan during the user's sign-out", () => {
  it("raises no banner and leaves nothing to open: the sign-out closes the banner, and the scan does not raise it again", async () => {
    const { setSignOutPreparation, useAuthStore } = await import("../../src/stores/authStore");
    setSignOutPreparation(async () => {
      await scan.scanUpcomingMeetings(later(1));
      return true;
    });
    try {
      expect(await useAuthStore.getState().signOut()).toBe(true);
    } finally {
      setSignOutPreparation(async () => true);
    }
    expect(banners()).toEqual([]);
    expect(localStorage.getItem("velmor:pendingMeetingNav")).toBeNull();
  });
});

describe("the hardware probe", () => {
  it("writes nothing once the user changed while the machine was measured", async () => {
    let checks = 0;
    await jobs.probeHardwareOnce(ADA.id, () => ++checks < 2);
    expect(shell.invoke.mock.calls.map(([command]) => command)).toContain("run_hardware_probe");
    expect(standIn.db.rows("profiles")[0].metadata).toMatchObject({ hw_score: { probe_version: 2 } });
  });

  it("probes again when the stored score is of another version, keeping the other metadata", async () => {
    await jobs.probeHardwareOnce(ADA.id, () => true);
    const stored = standIn.db.rows("profiles")[0].metadata as Record<string, unknown>;
    expect(stored.theme).toBe("dark");
    expect(stored.hw_score).toMatchObject({ compute_score: 7.5, probe_version: 1 });
    shell.invoke.mockClear();
    standIn.db.update("profiles", { kind: "service" }, () => true, {
      metadata: { hw_score: { probe_version: 1, probed_at_unix_ms: Date.now() - 29 * 24 * 60 * MINUTE } },
    });
    await jobs.probeHardwareOnce(ADA.id, () => true);
    expect(shell.invoke).not.toHaveBeenCalled();
  });
});

describe("the embeddings backfill", () => {
  it("calls until the backend says there is no more, once per user and page load", async () => {
    const calls: unknown[] = [];
    standIn.scriptFunction("backfill-meeting-embeddings", (call) => {
      calls.push(call.body);
      return { json: { has_more: calls.length < 3 } };
    });
    await jobs.backfillEmbeddingsOnce(ADA.id);
    await jobs.backfillEmbeddingsOnce(ADA.id);
    expect(calls).toEqual([{}, {}, {}]);
  });

  it("drops its remaining batches once the user changes, and runs again at the user's next sign-in", async () => {
    let calls = 0;
    let signedIn = true;
    standIn.scriptFunction("backfill-meeting-embeddings", () => {
      calls++;
      if (calls === 2) signedIn = false;
      return { json: { has_more: true } };
    });
    await jobs.backfillEmbeddingsOnce("user-who-signs-out", () => signedIn);
    expect(calls).toBe(2);
    signedIn = true;
    standIn.scriptFunction("backfill-meeting-embeddings", () => {
      calls++;
      return { json: { has_more: false } };
    });
    await jobs.backfillEmbeddingsOnce("user-who-signs-out", () => signedIn);
    expect(calls).toBe(3);
  });
});

describe("the mic-on prompt", () => {
  it("shows one prompt per page load, only while fresh", async () => {
    const prompt = await import("../../src/features/reminders/micOnPrompt");
    const { useToastStore } = await import("../../src/stores/toastStore");
    vi.spyOn(document, "hasFocus").mockReturnValue(false);
    useToastStore.getState().clear();
    await prompt.onSystemMicOn();
    expect(useToastStore.getState().toasts).toEqual([]);
    await prompt.resumeMicOnPrompt();
    expect(useToastStore.getState().toasts.map((t) => [t.title, t.duration, t.action?.label])).toEqual([
      ["Mic is on — start recording?", 0, "Start recording"],
    ]);
    await prompt.onSystemMicOn(); // a second one in the same page load
    await prompt.resumeMicOnPrompt();
    expect(useToastStore.getState().toasts).toHaveLength(1);

    prompt.resetMicOnPromptForTests();
    useToastStore.getState().clear();
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      await prompt.onSystemMicOn();
      vi.setSystemTime(Date.now() + 3 * MINUTE);
      await prompt.resumeMicOnPrompt();
      expect(useToastStore.getState().toasts).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});
