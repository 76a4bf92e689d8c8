import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  ControlServerClient,
  CONTROL_SERVER_OUTSIDE_SHELL,
  NativeBridge,
  checkForUpdate,
  currentWindow,
  downloadAndInstallUpdate,
  emitInterfaceEvent,
  onNativeEvent,
  openExternal,
  openFileDialog,
  openWebLink,
  osPlatform,
  readTextFile,
  saveFileDialog,
  writeFileBytes,
} from "../../src/native";
import { installFakeShell, removeFakeShell } from "./fakeShell";

afterEach(() => {
  removeFakeShell();
  vi.restoreAllMocks();
});

describe("outside the desktop shell every call answers its fallback", () => {
  const resolves: [string, () => Promise<unknown>, unknown][] = [
    ["probeMic", () => NativeBridge.probeMic(), "authorized"],
    ["openMicPrivacySettings", () => NativeBridge.openMicPrivacySettings(), undefined],
    ["getAudioLevel", () => NativeBridge.getAudioLevel(), 0],
    ["currentSessionMeetingId", () => NativeBridge.currentSessionMeetingId(), null],
    ["hideCopilotPopout", () => NativeBridge.hideCopilotPopout(), undefined],
    ["showMeetingBanner", () => NativeBridge.showMeetingBanner({ meetingId: "m", title: "t", minutesUntil: 5 }), undefined],
    ["requestMeetingAction", () => NativeBridge.requestMeetingAction("join", "t", "https://x.test"), undefined],
    ["runHardwareProbe", () => NativeBridge.runHardwareProbe(), null],
    ["prefetchControlServerInfo", () => ControlServerClient.prefetchControlServerInfo(), undefined],
    ["osPlatform", () => osPlatform(), null],
    ["checkForUpdate", () => checkForUpdate(), null],
    ["openFileDialog", () => openFileDialog(), []],
    ["saveFileDialog", () => saveFileDialog(), null],
    ["currentWindow.startDragging", () => currentWindow.startDragging(), undefined],
    ["currentWindow.innerSize", () => currentWindow.innerSize(), null],
  ];
  it.each(resolves)("%s", async (_name, call, expected) => {
    await expect(call()).resolves.toEqual(expected);
  });

  const rejects: [string, () => Promise<unknown>, RegExp][] = [
    ["startRecording", () => NativeBridge.startRecording("m", "k"), /^Audio capture requires the desktop app\. .*make run/],
    ["stopRecording", () => NativeBridge.stopRecording(), /^Audio capture requires the desktop app\.$/],
    ["getControlServerInfo", () => ControlServerClient.getControlServerInfo(), new RegExp(CONTROL_SERVER_OUTSIDE_SHELL)],
    ["stopViaControlServer", () => ControlServerClient.stopViaControlServer(), /only available inside the desktop app/],
    ["readTextFile", () => readTextFile("/tmp/x"), /requires the desktop app/],
    ["downloadAndInstallUpdate", () => downloadAndInstallUpdate(() => {}), /desktop app/],
  ];
  it.each(rejects)("%s fails", async (_name, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });

  it("listeners never fire and emitting goes nowhere", async () => {
    const handler = vi.fn();
    const stop = onNativeEvent("audio_level", handler);
    await emitInterfaceEvent("cohost_ownership", { state: "owned", meetingId: "m" });
    stop();
    const stopTranscript = NativeBridge.listenTranscript("m", { onResult: handler });
    stopTranscript();
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("native commands inside the desktop shell", () => {
  it.each([
    [
      "with every argument",
      ["m1", "key", ["Acme", "Q3"], true, false, "user-1"],
      { keywords: ["Acme", "Q3"], privacyMode: true, aecEnabled: false, userId: "user-1" },
    ],
    ["with the defaults", ["m1", "key"], { keywords: null, privacyMode: false, aecEnabled: true, userId: null }],
    ["with an empty term list", ["m1", "key", []], { keywords: null, privacyMode: false, aecEnabled: true, userId: null }],
  ] as const)("startRecording sends named camelCase arguments %s", async (_case, args, expected) => {
    const started = { sample_rate: 48000, channels: 2, started_at_unix_ms: 1, system_audio: true };
    const shell = installFakeShell(() => started);
    const [meetingId, key, keywords, privacy, aec, userId] = args as unknown as [string, string, string[]?, boolean?, boolean?, string?];
    await expect(NativeBridge.startRecording(meetingId, key, keywords, privacy, aec, userId)).resolves.toEqual(started);
    expect(shell.invoke).toHaveBeenCalledWith("start_recording", { meetingId: "m1", deepgramToken: "key", ...expected });
  });

  it("turns a command's error string into the rejection's message", async () => {
    installFakeShell(() => Promise.reject("recording is already in progress"));
    await expect(NativeBridge.startRecording("m1", "k")).rejects.toThrow("recording is already in progress");
  });

  it.each([
    ["a failing probe", () => Promise.reject("mic request failed: x"), "unknown"],
    ["an answer outside the known three", () => "maybe", "unknown"],
    ["denied", () => "denied", "denied"],
  ])("probeMic answers %s", async (_case, answer, expected) => {
    installFakeShell(answer);
    await expect(NativeBridge.probeMic()).resolves.toBe(expected);
  });

  it("reads a missing meeting id as null", async () => {
    installFakeShell(() => undefined);
    await expect(NativeBridge.currentSessionMeetingId()).resolves.toBeNull();
  });

  it.each([
    ["a recording and its owner", { meeting_id: "m1", user_id: "user-1" }, { meetingId: "m1", userId: "user-1" }],
    ["a recording whose start named nobody", { meeting_id: "m1", user_id: null }, { meetingId: "m1", userId: null }],
    ["no recording", null, null],
  ])("reads the running recording's owner: %s", async (_case, answer, expected) => {
    installFakeShell(() => answer);
    await expect(NativeBridge.currentSessionOwner()).resolves.toEqual(expected);
  });

  it("opens the microphone settings page of the platform and ignores a refusal", async () => {
    const shell = installFakeShell((command) => {
      if (command === "plugin:os|platform") return "windows";
      throw "cannot open";
    });
    await expect(NativeBridge.openMicPrivacySettings()).resolves.toBeUndefined();
    expect(shell.invoke).toHaveBeenLastCalledWith("plugin:shell|open", { path: "ms-settings:privacy-microphone" });
  });

  it("leaves optional banner arguments out instead of sending null", async () => {
    const shell = installFakeShell();
    await NativeBridge.showMeetingBanner({ meetingId: "m", title: "Standup", minutesUntil: 3, meetingUrl: null });
    expect(shell.invoke).toHaveBeenCalledWith("show_meeting_banner", { meetingId: "m", title: "Standup", minutesUntil: 3 });
  });
});

describe("native events", () => {
  it("hands well-formed payloads on and drops malformed ones", () => {
    const shell = installFakeShell();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const actions: unknown[] = [];
    const stop = onNativeEvent("meeting_action", (payload) => actions.push(payload));
    shell.deliver("meeting_action", { action: "join", meetingUrl: null, title: "Standup" });
    shell.deliver("meeting_action", { action: "join" });
    shell.deliver("meeting_action", "join");
    stop();
    shell.deliver("meeting_action", { action: "record", meetingUrl: null, title: "Late" });
    expect(actions).toEqual([{ action: "join", meetingUrl: null, title: "Standup" }]);
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it("listens to one meeting's six transcript events and stops all six at once", () => {
    const shell = installFakeShell();
    const seen: string[] = [];
    const stop = NativeBridge.listenTranscript("m1", {
      onResult: (event) => seen.push(`result:${event.transcript}`),
      onError: (event) => seen.push(`error:${event.message}`),
      onConnected: () => seen.push("connected"),
      onReconnecting: (event) => seen.push(`reconnecting:${event.attempt}/${event.max_attempts}`),
      onMetadata: (event) => seen.push(`metadata:${event.request_id}`),
    });
    const segment = { is_final: false, transcript: "hi", start_ms: 0, end_ms: 10 };
    shell.deliver("transcript_partial", { meeting_id: "m1", ...segment });
    shell.deliver("transcript_final", { meeting_id: "other", ...segment, is_final: true });
    shell.deliver("transcript_final", { meeting_id: "m1", ...segment, is_final: true, transcript: "there", channel: 1 });
    shell.deliver("transcript_connected", { meeting_id: "m1" });
    shell.deliver("transcript_reconnecting", { attempt: 1, max_attempts: 3, meeting_id: "m1" });
    shell.deliver("transcript_metadata", { meeting_id: "m1", request_id: "r1", duration_seconds: 2.5, channels: 2 });
    shell.deliver("transcript_error", { meeting_id: "m1", message: "gave up" });
    expect(seen).toEqual(["result:hi", "result:there", "connected", "reconnecting:1/3", "metadata:r1", "error:gave up"]);
    stop();
    const events = ["partial", "final", "error", "connected", "reconnecting", "metadata"].map((e) => `transcript_${e}`);
    expect(events.map((event) => shell.listenerCount(event))).toEqual([0, 0, 0, 0, 0, 0]);
  });

  it("carries the interface-to-interface events between windows, checked on both ends", async () => {
    installFakeShell();
    const received: unknown[] = [];
    const stops = [
      onNativeEvent("cohost_ownership", (payload) => received.push(payload)),
      onNativeEvent("copilot_state", (payload) => received.push(payload)),
    ];
    const copilot = { suggestions: ["Ask about budget"], actionItems: [], decisions: [], flags: [] };
    await emitInterfaceEvent("cohost_ownership", { state: "owned", meetingId: "m1" });
    await emitInterfaceEvent("copilot_state", { meetingId: "m1", copilot });
    await expect(
      emitInterfaceEvent("cohost_ownership", { state: "taken" as "owned", meetingId: "m1" }),
    ).rejects.toThrow();
    stops.forEach((stop) => stop());
    expect(received).toEqual([{ state: "owned", meetingId: "m1" }, { meetingId: "m1", copilot }]);
  });

  it("reports update progress while installing and stops listening afterwards", async () => {
    const shell = installFakeShell((command) => {
      if (command !== "plugin:updater|download_and_install") return null;
      shell.deliver("updater://download-progress", { event: "Started", data: { contentLength: 100 } });
      shell.deliver("updater://download-progress", { event: "Progress", data: { chunkLength: 60 } });
      shell.deliver("updater://download-progress", { event: "Finished" });
      return null;
    });
    const progress: unknown[] = [];
    await downloadAndInstallUpdate((event) => progress.push(event));
    expect(progress.map((event) => (event as { event: string }).event)).toEqual(["Started", "Progress", "Finished"]);
    expect(shell.listenerCount("updater://download-progress")).toBe(0);
  });
});

describe("the shell's facilities", () => {
  it.each([
    ["https://example.com/a", true, true],
    ["http://example.com", true, true],
    ["mailto:sales@example.com", false, true],
    ["file:///etc/passwd", false, false],
    ["javascript:alert(1)", false, false],
    ["x-apple.systempreferences:foo", false, false],
    ["not a url", false, false],
  ])("opening %s: as a web link %s, as a link the user chose %s", async (url, web, external) => {
    const shell = installFakeShell();
    await (web ? expect(openWebLink(url)).resolves.toBeUndefined() : expect(openWebLink(url)).rejects.toThrow());
    await (external ? expect(openExternal(url)).resolves.toBeUndefined() : expect(openExternal(url)).rejects.toThrow());
    expect(shell.invoke).toHaveBeenCalledTimes((web ? 1 : 0) + (external ? 1 : 0));
  });

  it("reads the dialog's answers and writes bytes as the shell expects them", async () => {
    const shell = installFakeShell((command) => (command === "plugin:dialog|open" ? "/home/u/a.pdf" : null));
    await expect(openFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }] })).resolves.toEqual(["/home/u/a.pdf"]);
    await expect(saveFileDialog()).resolves.toBeNull();
    await writeFileBytes("/home/u/b.bin", Uint8Array.of(1, 2, 255));
    expect(shell.invoke).toHaveBeenLastCalledWith("plugin:fs|write_file", {
      path: "/home/u/b.bin",
      data: [1, 2, 255],
      options: { create: true },
    });
  });

  it("sizes and moves the window in logical pixels", async () => {
    const shell = installFakeShell();
    await currentWindow.setSize({ width: 360, height: 140 });
    await currentWindow.setPosition({ x: 10, y: 20 });
    expect(shell.invoke.mock.calls).toEqual([
      ["plugin:window|set_size", { value: { Logical: { width: 360, height: 140 } } }],
      ["plugin:window|set_position", { value: { Logical: { x: 10, y: 20 } } }],
    ]);
  });
});

describe("ControlServerClient", () => {
  // Each case gets a fresh module: the cache lives for the life of the page.
  async function freshClient() {
    vi.resetModules();
    return (await import("../../src/native")).ControlServerClient;
  }

  it.each([
    {
      name: "concurrent first calls share one request",
      answers: [{ port: 1, token: "a" }],
      run: async (client: typeof ControlServerClient) =>
        Promise.all([client.getControlServerInfo(), client.getControlServerInfo()]),
      result: [{ port: 1, token: "a" }, { port: 1, token: "a" }],
      requests: 1,
    },
    {
      name: "a success is kept for every later call",
      answers: [{ port: 1, token: "a" }, { port: 2, token: "b" }],
      run: async (client: typeof ControlServerClient) => {
        await client.prefetchControlServerInfo();
        return client.getControlServerInfo();
      },
      result: { port: 1, token: "a" },
      requests: 1,
    },
    {
      name: "a failure is forgotten and the next call asks again",
      answers: ["control server not yet initialized", { port: 2, token: "b" }],
      run: async (client: typeof ControlServerClient) => {
        const first = await client.getControlServerInfo().catch((error: Error) => error.message);
        return [first, await client.getControlServerInfo()];
      },
      result: ["control server not yet initialized", { port: 2, token: "b" }],
      requests: 2,
    },
    {
      name: "a prefetch failure is silent",
      answers: ["control server not yet initialized"],
      run: async (client: typeof ControlServerClient) => client.prefetchControlServerInfo(),
      result: undefined,
      requests: 1,
    },
  ])("$name", async ({ answers, run, result, requests }) => {
    const queue = [...answers];
    const shell = installFakeShell(async () => {
      const next = queue.shift();
      await new Promise((resolve) => setTimeout(resolve, 5));
      if (typeof next === "string") throw next;
      return next;
    });
    const client = await freshClient();
    await expect(run(client)).resolves.toEqual(result);
    expect(shell.invoke).toHaveBeenCalledTimes(requests);
  });

  describe("stopViaControlServer against a real endpoint", () => {
    let server: Server;
    let reply: { status: number; statusText?: string; body: string };
    const seen: { method?: string; token?: string; type?: string; body: string }[] = [];

    async function start(): Promise<number> {
      server = createServer((request, response) => {
        let body = "";
        request.on("data", (chunk) => (body += chunk));
        request.on("end", () => {
          seen.push({
            method: request.method,
            token: request.headers["x-velmor-token"] as string,
            type: request.headers["content-type"],
            body,
          });
          response.statusCode = reply.status;
          if (reply.statusText) response.statusMessage = reply.statusText;
          response.end(reply.body);
        });
      });
      await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
      return (server.address() as AddressInfo).port;
    }

    afterEach(async () => {
      seen.length = 0;
      await new Promise((resolve) => server.close(resolve));
    });

    it.each([
      [{ status: 504, body: "stop timed out" }, "stop_recording http 504: stop timed out"],
      [{ status: 500, statusText: "Internal Server Error", body: "" }, "stop_recording http 500: Internal Server Error"],
      [{ status: 409, body: "x".repeat(250) }, `stop_recording http 409: ${"x".repeat(200)}`],
    ])("fails on %j with %j", async (answer, message) => {
      reply = answer;
      const port = await start();
      installFakeShell(() => ({ port, token: "secret" }));
      const client = await freshClient();
      await expect(client.stopViaControlServer()).rejects.toThrow(message);
    });

    it("posts with the token and no body and reads the result", async () => {
      reply = { status: 200, body: JSON.stringify({ duration_seconds: 12.5, channels: 2 }) };
      const port = await start();
      installFakeShell(() => ({ port, token: "secret" }));
      const client = await freshClient();
      await expect(client.stopViaControlServer()).resolves.toEqual({ duration_seconds: 12.5, channels: 2 });
      expect(seen).toEqual([{ method: "POST", token: "secret", type: "application/json", body: "" }]);
    });
  });
});

describe("the native transport", () => {
  it("is used only inside src/native: pages go through the typed layer", () => {
    const root = join(__dirname, "../../src");
    const offenders: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) {
          if (path !== join(root, "native")) walk(path);
        } else if (/\.tsx?$/.test(name) && /from "[./]*native\/(bridge|internals)"/.test(readFileSync(path, "utf8"))) {
          offenders.push(relative(root, path));
        }
      }
    };
    walk(root);
    expect(offenders).toEqual([]);
  });
});
