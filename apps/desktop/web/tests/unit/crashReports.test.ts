// Crash reporting: de-duplication on a fake clock, the 50-entry list, the off switch,
// toast reports and the report's fields, through the seam other features report to.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  createCrashReporter,
  isCrashReportingEnabled,
  listenForCrashes,
  ReportDeduper,
  setCrashReportingEnabled,
  shortFileName,
  type CrashReport,
} from "../../src/features/crashReports/crashReports";
import { reportError, setActiveMeetingContext, setCrashReporter } from "../../src/lib/crashReporting";
import { Toasts, useToastStore } from "../../src/stores/toastStore";

let now = 0;
let sent: CrashReport[] = [];

function reporter() {
  return createCrashReporter({
    send: async (report) => void sent.push(report),
    environment: async () => ({ user_agent: "WebKit test", app_version: "0.3.36" }),
    route: () => "/meetings",
    now: () => now,
  });
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  now = 1_000_000;
  sent = [];
  localStorage.clear();
  setActiveMeetingContext(null);
  useToastStore.getState().clear();
});
afterEach(() => setCrashReporter(null));

describe("ReportDeduper", () => {
  it("sends the same report once a minute, by source and the first 200 characters", () => {
    const dedupe = new ReportDeduper(() => now);
    expect(dedupe.admit("renderer.window_error", "boom")).toBe(true);
    now += 30_000;
    expect(dedupe.admit("renderer.window_error", "boom")).toBe(false);
    expect(dedupe.admit("renderer.manual", "boom")).toBe(true);
    now += 31_000; // 61 s after the sent one
    expect(dedupe.admit("renderer.window_error", "boom")).toBe(true);

    const long = "x".repeat(200);
    expect(dedupe.admit("renderer.manual", `${long}a`)).toBe(true);
    expect(dedupe.admit("renderer.manual", `${long}b`)).toBe(false);
  });

  it("forgets the oldest key once it holds more than 50", () => {
    const dedupe = new ReportDeduper(() => now);
    for (let i = 0; i <= 50; i++) {
      now += 1;
      expect(dedupe.admit("renderer.manual", `error ${i}`)).toBe(true);
    }
    expect(dedupe.admit("renderer.manual", "error 0")).toBe(true);
    expect(dedupe.admit("renderer.manual", "error 50")).toBe(false);
  });
});

describe("the crash reporter", () => {
  it("builds the report with the environment, route and active meeting, leaving out empty fields", async () => {
    setCrashReporter(reporter());
    setActiveMeetingContext("meeting-7");
    const error = new Error("cannot read x");
    reportError("renderer.manual", error, { op: "flush", step: "insert" });
    reportError("renderer.manual", 42, undefined, { level: "warning", meeting_id: "meeting-9" });
    await flush();
    expect(sent[0]).toEqual({
      user_agent: "WebKit test",
      app_version: "0.3.36",
      source: "renderer.manual",
      level: "error",
      message: "cannot read x",
      stack: error.stack,
      route: "/meetings",
      meeting_id: "meeting-7",
      metadata: { op: "flush", step: "insert" },
    });
    expect(sent[1]).toMatchObject({ message: "Unknown error", level: "warning", meeting_id: "meeting-9" });
    expect(sent[1]).not.toHaveProperty("stack");
    expect(sent[1]).not.toHaveProperty("metadata");
  });

  it("hands the reports made before it was set to the reporter once it is, with the meeting they were made in", async () => {
    setActiveMeetingContext("meeting-3");
    reportError("renderer.manual", new Error("too early"), { step: "start" });
    setActiveMeetingContext(null);
    Toasts.error("Couldn't load meetings", "offline");
    await flush();
    expect(sent).toEqual([]);
    setCrashReporter(reporter());
    await flush();
    expect(sent.map(({ message, meeting_id }) => ({ message, meeting_id }))).toEqual([
      { message: "too early", meeting_id: "meeting-3" },
      { message: "Couldn't load meetings — offline", meeting_id: undefined },
    ]);
  });

  it("reports error and warning toasts once, joined with their description", async () => {
    setCrashReporter(reporter());
    Toasts.warning("Recording in progress", "Finish your recording, then update.");
    Toasts.warning("Recording in progress", "Finish your recording, then update.");
    Toasts.info("Saved");
    await flush();
    expect(sent.map(({ source, level, message, metadata }) => ({ source, level, message, metadata }))).toEqual([
      {
        source: "renderer.manual",
        level: "warning",
        message: "Recording in progress — Finish your recording, then update.",
        metadata: { kind: "toast" },
      },
    ]);
  });

  it.each([
    ["off", false],
    ["on", true],
    ["yes", true],
    [null, true],
  ])("with the switch stored as %s sends: %s", async (stored, sends) => {
    if (stored !== null) localStorage.setItem("velmor:crashReports", stored);
    expect(isCrashReportingEnabled()).toBe(sends);
    const crashes = reporter();
    await crashes.send({ source: "renderer.manual", message: "boom" });
    expect(sent.length).toBe(sends ? 1 : 0);
  });

  it("stores the switch as on or off", () => {
    setCrashReportingEnabled(false);
    expect(localStorage.getItem("velmor:crashReports")).toBe("off");
    setCrashReportingEnabled(true);
    expect(localStorage.getItem("velmor:crashReports")).toBe("on");
  });

  it("never throws when sending fails", async () => {
    const failing = createCrashReporter({
      send: async () => {
        throw new Error("offline");
      },
      environment: async () => {
        throw new Error("no shell");
      },
      route: () => "/",
    });
    await expect(failing.send({ source: "renderer.manual", message: "boom" })).resolves.toBeUndefined();
  });

  it("reports window errors and unhandled rejections", async () => {
    const target = new EventTarget() as unknown as Window;
    const stop = listenForCrashes(reporter(), target);
    const error = new Error("kaput");
    target.dispatchEvent(
      Object.assign(new Event("error"), { message: "", error, filename: `https://x/${"a".repeat(300)}`, lineno: 3, colno: 9 }),
    );
    target.dispatchEvent(Object.assign(new Event("unhandledrejection"), { reason: "timeout" }));
    target.dispatchEvent(Object.assign(new Event("unhandledrejection"), { reason: { code: 1 } }));
    await flush();
    stop();
    expect(sent.map((report) => [report.source, report.message])).toEqual([
      ["renderer.window_error", "Uncaught error"],
      ["renderer.unhandled_promise", "timeout"],
      ["renderer.unhandled_promise", "Unhandled promise rejection"],
    ]);
    expect(sent[0].stack).toBe(error.stack);
    expect(sent[0].metadata).toEqual({ filename: shortFileName(`https://x/${"a".repeat(300)}`), lineno: 3, colno: 9 });
    expect((sent[0].metadata?.filename as string).length).toBe(200);
    expect((sent[0].metadata?.filename as string).endsWith("…")).toBe(true);
  });
});
