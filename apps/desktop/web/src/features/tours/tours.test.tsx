// The guided tours: where the card goes, how the keys and buttons step through a tour, the
// seen-marks (also when storage throws) and the automatic starts.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../stores/authStore";
import { useFeedbackPanelStore } from "../feedback";
import { FirstRunGreeting } from "./FirstRunGreeting";
import { MeetingTourAutoStart } from "./MeetingTourAutoStart";
import { placeTourCard, type TourRect } from "./placeTourCard";
import { isBetaWelcomeSeen, isTourSeen, markBetaWelcomeSeen, markTourSeen } from "./seenMarks";
import { TourOverlay } from "./TourOverlay";
import { useTourStore } from "./tourStore";
import { mainTourSteps, meetingTourSteps, tourSteps } from "./tourSteps";

const rect = (left: number, top: number, width: number, height: number): TourRect => ({ left, top, width, height });

describe("placeTourCard", () => {
  // Card 336 × 200 unless noted; gap 14, margin 16.
  it.each([
    ["no target: centred", null, 336, 200, undefined, 1280, 800, { top: 300, left: 472 }],
    ["no target, window smaller than the card: the margin wins", null, 336, 200, undefined, 300, 150, { top: 16, left: 16 }],
    ["preferred side that fits", rect(20, 100, 200, 40), 336, 200, "right", 1280, 800, { top: 20, left: 234 }],
    ["target at the right edge: preferred right does not fit, goes left", rect(1200, 300, 60, 40), 336, 200, "right", 1280, 800, { top: 220, left: 850 }],
    ["preferred bottom without room: the side with most room", rect(500, 700, 100, 40), 336, 200, "bottom", 1280, 800, { top: 486, left: 382 }],
    ["automatic: the roomiest side", rect(40, 40, 100, 40), 336, 200, undefined, 1280, 800, { top: 16, left: 154 }],
    ["exactly enough room counts as fitting", rect(366, 300, 100, 40), 336, 200, "left", 1280, 800, { top: 220, left: 16 }],
    ["one pixel short moves on", rect(365, 300, 100, 40), 336, 200, "left", 1280, 800, { top: 220, left: 479 }],
    ["nothing fits: the roomiest side, ties in order right before left, clamped", rect(150, 120, 100, 60), 336, 200, undefined, 400, 300, { top: 50, left: 48 }],
    ["nothing fits with a preference: the preferred side, clamped", rect(150, 120, 100, 60), 336, 200, "top", 400, 300, { top: 16, left: 32 }],
    ["below the window's bottom edge: clamped up", rect(20, 760, 100, 30), 336, 200, "right", 1280, 800, { top: 584, left: 134 }],
  ] as const)("%s", (_case, target, width, height, placement, viewportWidth, viewportHeight, expected) => {
    expect(placeTourCard(target, width, height, placement, viewportWidth, viewportHeight)).toEqual(expected);
  });
});

describe("steps and seen-marks", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it("has the two tours, each ending on a centred card", () => {
    expect([mainTourSteps.length, meetingTourSteps.length]).toEqual([17, 8]);
    expect(tourSteps("meeting")).toBe(meetingTourSteps);
    expect(tourSteps("anything")).toBe(mainTourSteps);
    for (const steps of [mainTourSteps, meetingTourSteps]) expect([steps[0].target, steps.at(-1)?.target]).toEqual([undefined, undefined]);
  });

  it("marks per tour and user, with anon for no user", () => {
    markTourSeen("main", null);
    markBetaWelcomeSeen("u1");
    expect(Object.keys(localStorage).sort()).toEqual(["velmor.beta_welcome.seen.u1", "velmor.tour.main.seen.anon"]);
    expect(Number.isNaN(Date.parse(localStorage.getItem("velmor.tour.main.seen.anon") ?? ""))).toBe(false);
    expect([isTourSeen("main", undefined), isTourSeen("main", "u1"), isTourSeen("meeting", null)]).toEqual([true, false, false]);
    expect([isBetaWelcomeSeen("u1"), isBetaWelcomeSeen("u2")]).toEqual([true, false]);
  });

  it("when storage throws: tours may show, the welcome never does, and writes pass silently", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(isTourSeen("main", "u1")).toBe(false);
    expect(isBetaWelcomeSeen("u1")).toBe(true);
    expect(() => markTourSeen("main", "u1")).not.toThrow();
    useTourStore.getState().start("main", "u1");
    expect(() => useTourStore.getState().end(true)).not.toThrow();
  });

  it("the store: back stops at 0, a new start replaces the running tour, end keeps the user", () => {
    const tours = useTourStore.getState();
    tours.start("main", "u1");
    tours.back();
    expect(useTourStore.getState().stepIndex).toBe(0);
    tours.next();
    tours.next();
    tours.start("meeting", "u2");
    expect(useTourStore.getState()).toMatchObject({ activeTour: "meeting", stepIndex: 0, userId: "u2" });
    tours.end(false);
    expect(useTourStore.getState()).toMatchObject({ activeTour: null, stepIndex: 0, userId: "u2" });
    expect(localStorage.length).toBe(0);
  });
});

describe("the overlay", () => {
  beforeEach(() => {
    localStorage.clear();
    useTourStore.setState({ activeTour: null, stepIndex: 0, userId: null });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    document.body.innerHTML = "";
  });

  const press = (key: string) => act(() => void fireEvent.keyDown(window, { key }));
  const counter = () => screen.getByTestId("tour-card").firstElementChild?.textContent;

  it("steps with the arrow keys, ignores ArrowLeft on the first step and ends on ArrowRight after the last", () => {
    render(<TourOverlay />);
    expect(document.querySelector("[role=dialog]")).toBeNull();
    act(() => useTourStore.getState().start("main", "u1"));
    expect(screen.getByRole("dialog", { name: "Velmor guided tour" })).toBeTruthy();
    expect(counter()).toBe("1 / 17");
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
    press("ArrowLeft");
    expect(counter()).toBe("1 / 17");
    for (let step = 1; step < 17; step++) press("ArrowRight");
    expect(counter()).toBe("17 / 17");
    expect(screen.getByRole("heading").textContent).toBe("You’re all set");
    expect(screen.getByRole("button", { name: "Done" }).hasAttribute("data-tour-next")).toBe(true);
    expect(isTourSeen("main", "u1")).toBe(false);
    press("ArrowRight");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(isTourSeen("main", "u1")).toBe(true);
  });

  it.each([
    ["Escape", () => press("Escape")],
    ["Skip", () => fireEvent.click(screen.getByRole("button", { name: "Skip" }))],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Skip tour" }))],
  ])("%s ends the tour and marks it seen for its user", (_way, endIt) => {
    render(<TourOverlay />);
    act(() => useTourStore.getState().start("meeting", null));
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(counter()).toBe("2 / 8");
    endIt();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(isTourSeen("meeting", "anon")).toBe(true);
  });

  it("spotlights a target that appears late, and falls back to the centred card when one never does", async () => {
    vi.useFakeTimers();
    render(<TourOverlay />);
    act(() => useTourStore.getState().start("main", "u1"));
    expect(document.querySelector(".velmor-tour-scrim")).toBeTruthy();
    act(() => useTourStore.getState().next()); // "record", on topbar-record

    // Arrives after ~1 s of retries.
    act(() => void vi.advanceTimersByTime(1000));
    const record = document.createElement("button");
    record.dataset.tour = "topbar-record";
    const box = DOMRect.fromRect({ x: 900, y: 10, width: 80, height: 32 });
    record.getBoundingClientRect = () => box;
    record.getClientRects = () => Object.assign([box], { item: () => box }) as unknown as DOMRectList;
    document.body.append(record);
    act(() => void vi.advanceTimersByTime(60));
    const spotlight = document.querySelector<HTMLElement>(".velmor-tour-spotlight");
    expect([spotlight?.style.left, spotlight?.style.top, spotlight?.style.width, spotlight?.style.height]).toEqual([
      "892px",
      "2px",
      "96px",
      "48px",
    ]);
    // The focus goes to Next shortly after the step shows.
    expect(document.activeElement?.textContent).toBe("Next");

    // The next anchor is never there: scrim and a centred card after the retries, Next still works.
    act(() => useTourStore.getState().next());
    act(() => void vi.advanceTimersByTime(1600));
    expect(document.querySelector(".velmor-tour-spotlight")).toBeNull();
    expect(document.querySelector(".velmor-tour-scrim")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(counter()).toBe("4 / 17");
  });
});

describe("automatic starts", () => {
  const ADA = { id: "u-ada", email: "ada@example.com" };

  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    useTourStore.setState({ activeTour: null, stepIndex: 0, userId: null });
    useFeedbackPanelStore.getState().setOpen(false);
    useAuthStore.setState({ user: ADA as never, profile: { onboardingCompletedAt: "2026-01-05T09:00:00Z" } as never });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("greets with the beta welcome first, then starts the main tour 600 ms after it closes", () => {
    render(<FirstRunGreeting />);
    expect(screen.getByRole("dialog", { name: "Welcome to the Velmor beta" })).toBeTruthy();
    act(() => void vi.advanceTimersByTime(2000));
    expect(useTourStore.getState().activeTour).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Start exploring" }));
    expect(isBetaWelcomeSeen(ADA.id)).toBe(true);
    act(() => void vi.advanceTimersByTime(599));
    expect(useTourStore.getState().activeTour).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(useTourStore.getState()).toMatchObject({ activeTour: "main", userId: ADA.id });
  });

  it("lets the feedback panel opened from the welcome be, and starts the tour 600 ms after it closes", () => {
    render(<FirstRunGreeting />);
    fireEvent.click(screen.getByRole("button", { name: "Send feedback" }));
    expect(isBetaWelcomeSeen(ADA.id)).toBe(true);
    expect(useFeedbackPanelStore.getState().open).toBe(true);
    act(() => void vi.advanceTimersByTime(5000));
    expect(useTourStore.getState().activeTour).toBeNull();

    act(() => useFeedbackPanelStore.getState().setOpen(false));
    act(() => void vi.advanceTimersByTime(599));
    expect(useTourStore.getState().activeTour).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(useTourStore.getState()).toMatchObject({ activeTour: "main", userId: ADA.id });
  });

  it("does not start the tour before onboarding is done, once seen, or when another tour began meanwhile", () => {
    markBetaWelcomeSeen(ADA.id);
    useAuthStore.setState({ profile: { onboardingCompletedAt: null } as never });
    render(<FirstRunGreeting />);
    act(() => void vi.advanceTimersByTime(1000));
    expect(useTourStore.getState().activeTour).toBeNull();
    cleanup();

    markTourSeen("main", ADA.id);
    useAuthStore.setState({ profile: { onboardingCompletedAt: "2026-01-05T09:00:00Z" } as never });
    render(<FirstRunGreeting />);
    act(() => void vi.advanceTimersByTime(1000));
    expect(useTourStore.getState().activeTour).toBeNull();
    cleanup();

    localStorage.removeItem(`velmor.tour.main.seen.${ADA.id}`);
    render(<FirstRunGreeting />);
    act(() => void vi.advanceTimersByTime(300));
    act(() => useTourStore.getState().start("meeting", ADA.id));
    act(() => void vi.advanceTimersByTime(300));
    expect(useTourStore.getState().activeTour).toBe("meeting");
  });

  it("never shows the welcome when storage cannot be read, but may start the tour", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    render(<FirstRunGreeting />);
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => void vi.advanceTimersByTime(600));
    expect(useTourStore.getState().activeTour).toBe("main");
  });

  it("starts the live-room tour 1.2 s after the page opens, unless seen or a tour already runs", () => {
    render(<MeetingTourAutoStart />);
    act(() => void vi.advanceTimersByTime(1199));
    expect(useTourStore.getState().activeTour).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(useTourStore.getState()).toMatchObject({ activeTour: "meeting", userId: ADA.id });
    act(() => useTourStore.getState().end(true));
    cleanup();

    render(<MeetingTourAutoStart />);
    act(() => void vi.advanceTimersByTime(2000));
    expect(useTourStore.getState().activeTour).toBeNull();
  });

  it("ends the live-room tour unmarked when the live page goes, and starts it again on the next one", () => {
    const live = render(<MeetingTourAutoStart />);
    act(() => void vi.advanceTimersByTime(1200));
    act(() => useTourStore.getState().next());
    expect(useTourStore.getState()).toMatchObject({ activeTour: "meeting", stepIndex: 1 });
    live.unmount();
    expect(useTourStore.getState()).toMatchObject({ activeTour: null, stepIndex: 0 });
    expect(isTourSeen("meeting", ADA.id)).toBe(false);

    render(<MeetingTourAutoStart />);
    act(() => void vi.advanceTimersByTime(1200));
    expect(useTourStore.getState()).toMatchObject({ activeTour: "meeting", stepIndex: 0 });
  });

  it("leaves a main tour running when a live page goes", () => {
    const live = render(<MeetingTourAutoStart />);
    act(() => useTourStore.getState().start("main", ADA.id));
    act(() => void vi.advanceTimersByTime(1200));
    live.unmount();
    expect(useTourStore.getState().activeTour).toBe("main");
  });
});
