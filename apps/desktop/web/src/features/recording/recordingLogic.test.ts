import { describe, expect, it } from "vitest";
import { capitalizedTerms, collectKeyTerms } from "./keyTerms";
import { chipMeterBars, liveMeterBars } from "./levelMeters";
import { elapsedMs, INITIAL_PHASE, livePhaseReducer, type LivePhase, type LivePhaseEvent } from "./livePhase";
import { withDeepgramSegment, withSystemAudioSilent } from "./metadataStamps";
import {
  handOverMatcher,
  mergeSegments,
  nextChunkIndexAfter,
  segmentOfRow,
  transcriptParagraphs,
  transcriptRowOf,
  type LiveSegment,
} from "./transcriptSegments";

describe("key terms", () => {
  it("keeps capitalised words, camel-cased names and acronyms, once, minus common words", () => {
    expect(capitalizedTerms("The Acme team and AcmeCloud met with IBM. When Acme? OK I think Velmor2 is it")).toEqual([
      "Acme",
      "AcmeCloud",
      "IBM",
      "OK",
      "Velmor2",
    ]);
  });

  it("collects profile keys and values, the account and action items, 2 to 40 characters, at most 50", () => {
    const terms = collectKeyTerms({
      profileFacts: { _company_name_: "Works at Globex", x: 3 },
      accountName: "Initech",
      accountFacts: { stack: "Runs on Kubernetes", size: 12 },
      actionItemTitles: ["Send Initech the SOW", "a".repeat(41).toUpperCase()],
    });
    expect(terms).toEqual(["company name", "Works", "Globex", "Initech", "Runs", "Kubernetes", "Send", "SOW"]);
    const many = collectKeyTerms({
      profileFacts: null,
      accountName: null,
      accountFacts: null,
      actionItemTitles: Array.from({ length: 60 }, (_, i) => `Term${i}`),
    });
    expect(many).toHaveLength(50);
    expect(many[0]).toBe("Term0");
  });
});

const segment = (start: number, text: string, channel?: number): LiveSegment => ({
  meeting_id: "m",
  is_final: true,
  transcript: text,
  start_ms: start,
  end_ms: start + 500,
  ...(channel === undefined ? {} : { channel }),
});

describe("transcript segments", () => {
  it.each([
    [0, "mic", "You"],
    [1, "system", "Other"],
    [undefined, "mixed", null],
  ])("channel %s is saved as source %s, speaker %s, and read back the same", (channel, source, speaker) => {
    const row = transcriptRowOf(segment(1000, "hello", channel), "m", 7);
    expect(row).toEqual({
      meeting_id: "m",
      chunk_index: 7,
      start_ms: 1000,
      end_ms: 1500,
      text: "hello",
      source,
      speaker_label: speaker,
    });
    expect(segmentOfRow(row)).toEqual({ ...segment(1000, "hello", channel), chunk_index: 7 });
  });

  it("shows each chunk once, in chunk order, though a resumed session's times start at 0 again", () => {
    const chunk = (index: number, start: number, text: string) => ({ ...segment(start, text, 0), chunk_index: index });
    const live = [chunk(2, 300, "after resume"), chunk(3, 1200, "Okay.")];
    const saved = [chunk(0, 800, "before pause"), chunk(1, 1200, "Okay."), chunk(2, 300, "after resume")];
    expect(mergeSegments(live, saved).map((s) => `${s.chunk_index} ${s.transcript}`)).toEqual([
      "0 before pause",
      "1 Okay.",
      "2 after resume",
      "3 Okay.",
    ]);
  });

  // Stored rows (chunk, start, text) and what the shell hands over on listening: which
  // finals are repeats (the chunk they are stored under) and which are new (null).
  it.each([
    {
      name: "the tail handed again is all stored",
      stored: [[0, 100, "a"], [1, 200, "b"], [2, 300, "c"]],
      handed: [[200, "b"], [300, "c"], [400, "d"]],
      repeats: [1, 2, null],
    },
    {
      name: "a handed final whose insert never finished is new",
      stored: [[0, 100, "a"], [2, 300, "c"]],
      handed: [[100, "a"], [200, "b"], [300, "c"]],
      repeats: [0, null, 2],
    },
    {
      name: "a later session's final that reads like an earlier one is new",
      stored: [[0, 1200, "Okay."], [1, 1500, "Bye."]],
      handed: [[1200, "Okay."], [1500, "Bye."], [1200, "Okay."]],
      repeats: [0, 1, null],
    },
    {
      name: "both sessions' like finals handed again take their own rows",
      stored: [[0, 1200, "Okay."], [1, 1200, "Okay."]],
      handed: [[1200, "Okay."], [1200, "Okay."], [1200, "Okay."]],
      repeats: [0, 1, null],
    },
  ])("hand-over: $name", ({ stored, handed, repeats }) => {
    const rows = stored.map(([index, start, text]) => ({ ...segment(start as number, text as string), chunk_index: index as number }));
    const storedChunkOf = handOverMatcher(rows);
    expect(handed.map(([start, text]) => storedChunkOf(segment(start as number, text as string)))).toEqual(repeats);
  });

  it("numbers after the highest saved chunk", () => {
    expect(nextChunkIndexAfter([])).toBe(0);
    expect(nextChunkIndexAfter([{ chunk_index: 3 }, { chunk_index: 9 }, { chunk_index: null }])).toBe(10);
    expect(nextChunkIndexAfter([{ chunk_index: null }])).toBe(0);
  });

  it("joins consecutive finals of one channel into a paragraph", () => {
    expect(
      transcriptParagraphs([segment(0, "Hi ", 0), segment(1, "there", 0), segment(2, "Hello", 1), segment(3, "x")]),
    ).toEqual([
      { speaker: "You", text: "Hi  there" },
      { speaker: "Other", text: "Hello" },
      { speaker: null, text: "x" },
    ]);
  });
});

describe("level meters", () => {
  const lit = (bars: { lit: boolean }[]) => bars.filter((bar) => bar.lit).length;

  it.each([
    // level, live bars lit (10), chip bars lit (5)
    [0, 0, 0],
    [0.01, 1, 0],
    [0.25, 7, 1],
    [0.55, 10, 3],
    [1, 10, 5],
  ])("level %s lights %i live and %i chip bars", (level, live, chip) => {
    expect(lit(liveMeterBars(level))).toBe(live);
    expect(lit(chipMeterBars(level))).toBe(chip);
  });

  it("gives unlit bars a floor and a ceiling", () => {
    expect(liveMeterBars(0).map((bar) => bar.height)).toEqual(Array(10).fill(15));
    expect(chipMeterBars(0.7)[4]).toEqual({ lit: false, height: 66.5 });
    expect(liveMeterBars(0.25)[9]).toEqual({ lit: false, height: 48.75 });
  });
});

describe("live phase machine", () => {
  const recording: LivePhase = { kind: "recording", startedAt: 1000, systemAudio: true, channels: 2, baselineMs: 0 };
  const started: LivePhaseEvent = { type: "started", startedAt: 1000, systemAudio: true, channels: 2, baselineMs: 0 };
  const marking: LivePhase = { kind: "finalizing", progress: { phase: "marking" } };
  const error: LivePhase = { kind: "error", message: "boom" };
  const cases: [LivePhase, LivePhaseEvent, LivePhase][] = [
    [INITIAL_PHASE, { type: "start" }, { kind: "starting" }],
    [{ kind: "paused" }, { type: "start" }, { kind: "starting" }],
    [{ kind: "starting" }, started, recording],
    [{ kind: "starting" }, { ...started, channels: 6 }, { ...recording, channels: 1 }],
    [INITIAL_PHASE, started, INITIAL_PHASE],
    [{ kind: "starting" }, { type: "startFailed", message: "boom" }, error],
    [error, { type: "resumeFailed" }, { kind: "paused" }],
    [INITIAL_PHASE, { type: "meetingIsPaused" }, { kind: "paused" }],
    [recording, { type: "meetingIsPaused" }, recording],
    [recording, { type: "pause" }, { kind: "pausing" }],
    [{ kind: "paused" }, { type: "pause" }, { kind: "paused" }],
    [{ kind: "pausing" }, { type: "pauseSaved" }, { kind: "paused" }],
    [recording, { type: "end" }, { kind: "stopping" }],
    [{ kind: "paused" }, { type: "end" }, { kind: "stopping" }],
    [error, { type: "end" }, { kind: "stopping" }],
    [{ kind: "pausing" }, { type: "end" }, { kind: "pausing" }],
    [{ kind: "stopping" }, { type: "end" }, { kind: "stopping" }],
    [marking, { type: "end" }, marking],
    [marking, { type: "start" }, marking],
    [{ kind: "stopping" }, { type: "finalizeProgress", progress: { phase: "marking" } }, marking],
    [
      marking,
      { type: "finalizeProgress", progress: { phase: "done", chunksInserted: 3, durationSeconds: 9 } },
      { kind: "finalizing", progress: { phase: "done", chunksInserted: 3, durationSeconds: 9 } },
    ],
    [recording, { type: "finalizeProgress", progress: { phase: "marking" } }, recording],
    [{ kind: "pausing" }, { type: "fail", message: "boom" }, error],
    [error, { type: "dismiss" }, INITIAL_PHASE],
    [recording, { type: "dismiss" }, recording],
  ];
  it.each(cases)("%j + %j → %j", (from, event, to) => {
    expect(livePhaseReducer(from, event)).toEqual(to);
  });

  it("counts elapsed time from the first start plus the earlier duration, and shows the stored duration while paused", () => {
    expect(elapsedMs({ ...recording, baselineMs: 60_000 }, 31_000, null)).toBe(90_000);
    expect(elapsedMs({ kind: "paused" }, 99_000, 42)).toBe(42_000);
    expect(elapsedMs({ kind: "stopping" }, 99_000, 42)).toBeNull();
  });
});

describe("metadata stamps", () => {
  it("adds one segment per request id, refreshes the totals and keeps other keys", () => {
    let metadata: Record<string, unknown> = { source_app: "zoom" };
    metadata = withDeepgramSegment(metadata, { request_id: "r1", duration_seconds: 12.5, channels: 2 });
    metadata = withDeepgramSegment(metadata, { request_id: "r2", duration_seconds: 3, channels: 1 });
    metadata = withDeepgramSegment(metadata, { request_id: "r1", duration_seconds: 99, channels: 9 });
    expect(withSystemAudioSilent(metadata)).toEqual({
      source_app: "zoom",
      deepgram_segments: [
        { request_id: "r1", duration_seconds: 12.5, channels: 2 },
        { request_id: "r2", duration_seconds: 3, channels: 1 },
      ],
      deepgram_request_id: "r1",
      deepgram_duration_seconds: 15.5,
      deepgram_channels: 2,
      system_audio_silent: true,
    });
  });
});
