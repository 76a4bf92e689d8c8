// What moves on screen while a recording runs, in a real browser: the live page, the pill
// and the recording chip keep their pulsing dots and level meters, but nothing among them
// animates at the display's rate (an eased pulse or a height transition repaints the
// window 60 times a second for as long as the recording runs).
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { emitToPage, shellCalls, type FakeAnswer } from "../../test-support/browser";
import { ADA, PASSWORD, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();
const MEETING = "3b0c5e2a-7f1d-4e8b-9a61-2d4f0c9e7a55";

const shellAnswers: Record<string, FakeAnswer> = {
  "plugin:os|platform": { value: "linux" },
  current_session_meeting_id: { value: MEETING },
  get_audio_level: { value: 0.4 },
  start_recording: { value: { sample_rate: 48000, channels: 2, started_at_unix_ms: 1_767_600_000_000, system_audio: true } },
};

interface RunningAnimation {
  kind: string;
  name: string;
  iterations: number | null;
  easings: string[];
}

/**
 * Every animation and transition the page runs in the frame after a level event (a
 * transition started by the event is still running then), with the easing of each keyframe.
 */
function animationsAfterLevel(page: Page, level: number): Promise<RunningAnimation[]> {
  return page.evaluate(async (value) => {
    window.__fakeShell?.dispatch("audio_level", value);
    await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
    return document.getAnimations().map((animation) => {
      const css = animation as Animation & { animationName?: string; transitionProperty?: string };
      const effect = animation.effect as KeyframeEffect | null;
      const iterations = effect?.getTiming().iterations;
      return {
        kind: animation.constructor.name,
        name: css.animationName ?? css.transitionProperty ?? "",
        iterations: typeof iterations === "number" && Number.isFinite(iterations) ? iterations : null,
        easings: (effect?.getKeyframes() ?? []).map((keyframe) => String(keyframe.easing)),
      };
    });
  }, level);
}

/** Those that draw a new frame at the display's rate: transitions, or a pulse that eases. */
function atDisplayRate(animations: RunningAnimation[]): RunningAnimation[] {
  return animations.filter(
    (animation) => animation.kind === "CSSTransition" || animation.easings.some((easing) => !easing.startsWith("steps(")),
  );
}

/**
 * Each meter on the page: whether it contains its own layout and paint (so that a new bar
 * height repaints the meter alone, not the page around it) and whether its box holds all
 * of its bars.
 */
function meterBoxes(page: Page): Promise<{ label: string | null; contain: string; holdsBars: boolean }[]> {
  return page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>("[role=meter]")].map((meter) => {
      const box = meter.getBoundingClientRect();
      const bars = [...meter.children].map((bar) => bar.getBoundingClientRect());
      return {
        label: meter.getAttribute("aria-label"),
        contain: getComputedStyle(meter).contain,
        holdsBars: bars.length > 0 && bars.every((bar) => bar.left >= box.left - 0.5 && bar.right <= box.right + 0.5),
      };
    }),
  );
}

async function emitLevels(page: Page): Promise<void> {
  for (const level of [0.05, 0.3, 0.8, 0.2]) await emitToPage(page, "audio_level", level);
}

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    tables: {
      ...seed.tables,
      meetings: [{ id: MEETING, owner_id: ADA.id, title: "Acme sync", kind: "meeting", status: "recording", duration_seconds: 0 }],
      transcripts: [],
      action_items: [],
      mfa_phone_factors: [],
      mfa_verified_sessions: [],
    },
    ownerColumns: { ...seed.ownerColumns, meetings: "owner_id" },
    functions: { "deepgram-token": { json: { key: "dg-key" } } },
  });
});

describe("while a recording runs", () => {
  it("the live page and the chip pulse and follow the level without animating at the display's rate", async () => {
    const { page } = await openPage("/sign-in", { label: "main", answers: shellAnswers });
    await signIn(page, ADA.email, PASSWORD);
    await waitForPath(page, "/");

    // The chip on the home page: a pulsing dot and a meter fed by the polled level.
    const chip = page.getByTestId("active-recording-chip");
    await chip.waitFor();
    await page.waitForFunction(() => document.querySelector("[data-testid=active-recording-chip] [data-lit]") !== null);
    const onHome = await animationsAfterLevel(page, 0.6);
    expect(onHome.filter((animation) => animation.name === "pulse")).toHaveLength(1);
    expect(atDisplayRate(onHome)).toEqual([]);
    expect(await meterBoxes(page)).toEqual([{ label: "Recording level", contain: "strict", holdsBars: true }]);

    await chip.click();
    await page.locator("[data-testid=live-meeting][data-phase=recording]").waitFor();
    await emitToPage(page, "transcript_partial", { meeting_id: MEETING, is_final: false, transcript: "hello", start_ms: 0, end_ms: 400, channel: 0 });
    await page.locator("[data-testid=transcript-status][data-status=streaming]").waitFor();
    await emitLevels(page);
    await page.waitForFunction(() => document.querySelector("[role=meter][aria-label='Input level'] [data-lit]") !== null);
    const onLivePage = await animationsAfterLevel(page, 0.9);
    // The elapsed-time dot, the streaming badge's dot and the co-pilot's "following along" dot.
    expect(onLivePage.filter((animation) => animation.name === "pulse").length).toBeGreaterThanOrEqual(2);
    expect(atDisplayRate(onLivePage)).toEqual([]);
    expect(await meterBoxes(page)).toEqual([{ label: "Input level", contain: "strict", holdsBars: true }]);

    // The live page has its own meter: the hidden chip asks the native side for nothing.
    const polls = async () => (await shellCalls(page)).filter((call) => call.command === "get_audio_level").length;
    const before = await polls();
    await page.waitForTimeout(1000);
    expect(await polls()).toBe(before);
  });

  it("the pill follows the level without animating at the display's rate", async () => {
    const { page } = await openPage("/floating-pill", { label: "pill", answers: shellAnswers });
    // WebKit carries message-port messages through another process: React's updates must
    // not be scheduled through them.
    await page.addInitScript(() => {
      const post = MessagePort.prototype.postMessage;
      const counted = window as unknown as { __portMessages: number };
      counted.__portMessages = 0;
      MessagePort.prototype.postMessage = function (this: MessagePort, ...args: Parameters<MessagePort["postMessage"]>) {
        counted.__portMessages += 1;
        return post.apply(this, args);
      } as MessagePort["postMessage"];
    });
    await page.reload();
    await page.getByTestId("floating-pill").waitFor();
    await emitLevels(page);
    await page.waitForFunction(() => document.querySelectorAll("[role=meter] [data-lit]").length > 0);
    expect(atDisplayRate(await animationsAfterLevel(page, 0.9))).toEqual([]);
    expect(await meterBoxes(page)).toEqual([{ label: "Recording level", contain: "strict", holdsBars: true }]);
    expect(await page.evaluate(() => (window as unknown as { __portMessages: number }).__portMessages)).toBe(0);
  });
});
