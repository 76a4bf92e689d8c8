// The pure rules of onboarding: step order and numbering, the context the user writes,
// and the permission rows on each platform.
import { describe, expect, it } from "vitest";
import {
  buildBusinessContext,
  businessContextPrompts,
  contextPromptsFor,
  filledCount,
  mergeProfileFacts,
  personalContextPrompts,
  prefilledAnswers,
} from "./contextPrompts";
import { nextStep, onboardingSteps, stepBadge, stepProgress } from "./onboardingSteps";
import {
  MIC_DENIED_MESSAGE,
  MIC_DENIED_WINDOWS_MESSAGE,
  MIC_UNCONFIRMED_MESSAGE,
  SYSTEM_AUDIO_NEEDS_MIC_MESSAGE,
  micOutcome,
  permissionRows,
  systemAudioOutcome,
} from "./permissions";
import { toolSections } from "./toolConnections";

describe("steps", () => {
  it.each([
    ["welcome", null, 0],
    ["account", "Step 1 of 7", 12.5],
    ["legal", "Step 2 of 7", 25],
    ["privacy", "Step 3 of 7", 37.5],
    ["permissions", "Step 4 of 7", 50],
    ["context", "Step 5 of 7", 62.5],
    ["integrations", "Step 6 of 7", 75],
    ["sample", "Step 7 of 7", 87.5],
    ["done", null, 100],
  ] as const)("%s: badge %s, progress %d%%", (step, badge, progress) => {
    expect(stepBadge(step)).toBe(badge);
    expect(stepProgress(step)).toBe(progress);
  });

  it("walks the steps in order and ends after done", () => {
    const walked = [];
    for (let step: (typeof onboardingSteps)[number] | null = "welcome"; step; step = nextStep(step)) walked.push(step);
    expect(walked).toEqual([...onboardingSteps]);
  });
});

describe("business context", () => {
  const [first, second, third] = businessContextPrompts;

  it.each([
    ["only the second answered", { [second.key]: "  Founders of seed startups \n" }, `${second.label}\nFounders of seed startups`],
    [
      "blank answers between filled ones are left out",
      { [first.key]: "CFO work", [second.key]: "   ", [third.key]: "Referral, then a pilot" },
      `${first.label}\nCFO work\n\n${third.label}\nReferral, then a pilot`,
    ],
    ["nothing answered", { [first.key]: " \n\t" }, ""],
    ["keys of other prompts are ignored", { what_matters: "deadlines" }, ""],
  ])("%s", (_case, answers, expected) => {
    expect(buildBusinessContext(businessContextPrompts, answers)).toBe(expected);
  });

  it("sets trimmed answers over the existing facts and keeps every other fact", () => {
    const existing = { role: "Partner", [second.key]: "old answer", [third.key]: "kept when left blank" };
    const answers = { [second.key]: " new answer ", [third.key]: "  " };
    expect(mergeProfileFacts(businessContextPrompts, answers, existing)).toEqual({
      role: "Partner",
      [second.key]: "new answer",
      [third.key]: "kept when left blank",
    });
    expect(existing[second.key]).toBe("old answer");
  });

  it("prefills string facts under the prompt keys only, and counts non-blank answers", () => {
    const facts: Record<string, unknown> = { what_you_do: "Design reviews", what_matters: 42, role: "Lead" };
    const answers = prefilledAnswers(personalContextPrompts, facts);
    expect(answers).toEqual({ what_you_do: "Design reviews" });
    expect(filledCount(personalContextPrompts, { ...answers, what_matters: "   " })).toBe(1);
  });

  it("a business account gets four prompts and the CRM first; a personal one two and its calendar first", () => {
    expect(contextPromptsFor("business").map((prompt) => prompt.key)).toEqual([
      "what_you_do",
      "target_customer",
      "sales_motion",
      "common_objections",
    ]);
    expect(contextPromptsFor("personal").map((prompt) => prompt.key)).toEqual(["what_you_do", "what_matters"]);
    expect(toolSections("business").map((section) => section.rows[0].id)).toEqual(["hubspot", "google"]);
    expect(toolSections("personal").map((section) => section.rows[0].id)).toEqual(["google", "hubspot"]);
  });
});

describe("permission rows by platform", () => {
  it.each([
    ["macos", "Captured with your microphone — no separate permission"],
    ["windows", "WASAPI loopback — auto-granted on Windows"],
    ["linux", "Captures the speakers' output"],
    [null, "Captures the speakers' output"],
  ])("%s: system audio reads %s; microphone and system audio are required", (platform, systemText) => {
    const rows = permissionRows(platform);
    expect(rows.map((row) => [row.key, row.required])).toEqual([
      ["mic", true],
      ["system", true],
      ["notifications", false],
    ]);
    expect(rows[1].description).toBe(systemText);
  });

  it.each([
    // answer, platform → mic granted, system granted with it, settings button, message
    ["authorized", "linux", true, false, false, null],
    ["authorized", "macos", true, true, false, null],
    ["denied", "macos", false, false, true, MIC_DENIED_MESSAGE],
    ["restricted", "linux", false, false, true, MIC_DENIED_MESSAGE],
    ["denied", "windows", false, false, true, MIC_DENIED_WINDOWS_MESSAGE],
    ["unknown", "linux", false, false, false, MIC_UNCONFIRMED_MESSAGE],
  ] as const)("microphone %s on %s", (answer, platform, micGranted, systemGranted, showSettings, message) => {
    expect(micOutcome(answer, platform)).toEqual({ micGranted, systemGranted, showSettings, message });
  });

  it("system audio waits for the microphone on macOS only", () => {
    expect(systemAudioOutcome("macos", false)).toEqual({ granted: false, message: SYSTEM_AUDIO_NEEDS_MIC_MESSAGE });
    expect(systemAudioOutcome("macos", true)).toEqual({ granted: true, message: null });
    expect(systemAudioOutcome("linux", false)).toEqual({ granted: true, message: null });
    expect(systemAudioOutcome("windows", false)).toEqual({ granted: true, message: null });
    expect(MIC_DENIED_WINDOWS_MESSAGE.startsWith("Microphone access is blocked.")).toBe(true);
  });
});
