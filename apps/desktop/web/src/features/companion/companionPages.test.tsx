// The companion windows' pages in a shell window of their own: what they ask the native
// side, and that nothing they do moves a window's route (the main window is never theirs).
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../recording/testing/fakeShell";
import { CopilotPopoutPage } from "./CopilotPopoutPage";

// Rendering the pages for the first time takes a while on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });
import { FloatingPillPage } from "./FloatingPillPage";
import { MeetingBannerPage } from "./MeetingBannerPage";

let shell: FakeShell;
let path = "";

function Where() {
  path = useLocation().pathname + useLocation().search;
  return null;
}

function show(route: string, entry: string, page: React.ReactNode) {
  return render(
    <MemoryRouter initialEntries={[entry]}>
      <Where />
      <Routes>
        <Route path={route} element={page} />
      </Routes>
    </MemoryRouter>,
  );
}

const commands = () => shell.calls.map((call) => call.command);
const flush = () => act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
});

describe("pill", () => {
  beforeEach(() => {
    shell = installFakeShell("pill", {
      current_session_meeting_id: () => "m1",
      show_copilot_popout: () => null,
      "plugin:window|start_dragging": () => null,
    });
  });

  it.each([
    [4, "a click: opens the co-pilot", ["current_session_meeting_id", "show_copilot_popout"]],
    [5, "a drag: moves the window", ["plugin:window|start_dragging"]],
  ])("a press moved %i px is %s", async (distance, _, expected) => {
    show("floating-pill", "/floating-pill", <FloatingPillPage />);
    const pill = screen.getByTestId("floating-pill");
    fireEvent.mouseDown(pill, { button: 0, screenX: 10, screenY: 10 });
    fireEvent.mouseMove(pill, { screenX: 10 + distance, screenY: 10 });
    fireEvent.mouseUp(pill);
    await flush();
    expect(commands()).toEqual(expected);
    if (distance === 4) expect(shell.calls[1].args).toEqual({ meetingId: "m1" });
    expect(path).toBe("/floating-pill");
  });

  it("follows the level events with its six bars and restores the page background when it goes", () => {
    document.body.style.background = "white";
    const { unmount } = show("floating-pill", "/floating-pill", <FloatingPillPage />);
    expect(document.body.style.background).toBe("transparent");
    act(() => shell.emit("audio_level", 1));
    expect(screen.getByRole("meter").getAttribute("aria-valuenow")).toBe("6");
    unmount();
    expect(document.body.style.background).toBe("white");
  });
});

describe("meeting banner", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    shell = installFakeShell("meeting-banner", {
      hide_meeting_banner: () => null,
      focus_main_and_open_meeting: () => null,
      request_meeting_action: () => null,
      "plugin:window|set_size": () => null,
      "plugin:window|start_dragging": () => null,
    });
  });

  it("hides itself after 60 s unless hovered, and starts afresh when left", async () => {
    show("meeting-banner", "/meeting-banner?title=Standup&minutes=1", <MeetingBannerPage />);
    expect(screen.getByText("Starts in 1 minute")).toBeTruthy();
    const banner = screen.getByTestId("meeting-banner");
    await act(async () => vi.advanceTimersByTime(30_000));
    fireEvent.mouseEnter(banner);
    await act(async () => vi.advanceTimersByTime(120_000));
    expect(commands()).not.toContain("hide_meeting_banner");
    fireEvent.mouseLeave(banner);
    await act(async () => vi.advanceTimersByTime(59_999));
    expect(commands()).not.toContain("hide_meeting_banner");
    await act(async () => vi.advanceTimersByTime(1));
    expect(commands()).toContain("hide_meeting_banner");
  });

  it("sizes a video banner and sends its actions; a failed action still hides it", async () => {
    show("meeting-banner", "/meeting-banner?variant=video&url=https%3A%2F%2Fmeet.example%2Fabc&title=Call", <MeetingBannerPage />);
    await act(async () => {});
    expect(shell.calls[0]).toEqual({ command: "plugin:window|set_size", args: { value: { Logical: { width: 360, height: 140 } } } });
    fireEvent.click(screen.getByText("Join & Record"));
    await act(async () => {});
    expect(shell.calls.at(-1)).toEqual({
      command: "request_meeting_action",
      args: { action: "join_record", title: "Call", meetingUrl: "https://meet.example/abc" },
    });
    shell.answers.request_meeting_action = () => {
      throw "emit meeting_action: no main window";
    };
    fireEvent.click(screen.getByText("Join & Record"));
    await act(async () => {});
    expect(commands().at(-1)).toBe("hide_meeting_banner");
    expect(path).toBe("/meeting-banner?variant=video&url=https%3A%2F%2Fmeet.example%2Fabc&title=Call");
  });

  it("opens Velmor on the meeting, then hides; without an id it only hides", async () => {
    show("meeting-banner", "/meeting-banner?id=m9", <MeetingBannerPage />);
    fireEvent.click(screen.getByText("Open Velmor & record"));
    await act(async () => {});
    expect(commands()).toEqual(["focus_main_and_open_meeting", "hide_meeting_banner"]);
    expect(shell.calls[0].args).toEqual({ meetingId: "m9" });
    cleanup();
    shell.calls.length = 0;
    show("meeting-banner", "/meeting-banner", <MeetingBannerPage />);
    fireEvent.click(screen.getByText("Open Velmor & record"));
    await act(async () => {});
    expect(commands()).toEqual(["hide_meeting_banner"]);
    expect(screen.getByText("Starts in 5 minutes")).toBeTruthy();
  });
});

describe("co-pilot pop-out", () => {
  it("shows the meeting of its address with a grey dot while nothing records, and follows a recording that starts", async () => {
    shell = installFakeShell("copilot-popout", {
      current_session_meeting_id: () => null,
      hide_copilot_popout: () => null,
    });
    show("copilot-popout", "/copilot-popout?meeting_id=m1", <CopilotPopoutPage assistant={() => null} beforeClose={async () => {}} documentsPanel={() => null} />);
    await flush();
    expect(screen.getByTestId("popout-dot").className).toContain("bg-muted");
    act(() => shell.emit("session_state", { active: true, meeting_id: "m2" }));
    act(() => shell.emit("transcript_partial", { meeting_id: "m2", is_final: false, transcript: "hi", start_ms: 0, end_ms: 1 }));
    expect(screen.getByTestId("popout-dot").className).toContain("animate-pulse");
    fireEvent.click(screen.getByLabelText("Close co-pilot"));
    await flush();
    expect(commands()).toEqual(["current_session_meeting_id", "hide_copilot_popout"]);
    expect(path).toBe("/copilot-popout?meeting_id=m1");
  });
});

describe("live transcript of the pop-out", () => {
  it("starts from nothing when the meeting changes", async () => {
    const { renderHook } = await import("@testing-library/react");
    const { useLiveTranscript } = await import("./useLiveTranscript");
    shell = installFakeShell("copilot-popout");
    const final = (meeting_id: string, transcript: string) => ({ meeting_id, is_final: true, transcript, start_ms: 0, end_ms: 1 });
    const hook = renderHook(({ id }) => useLiveTranscript(id), { initialProps: { id: "m1" } });
    act(() => shell.emit("transcript_final", final("m1", "first meeting's words")));
    act(() => shell.emit("transcript_partial", { ...final("m1", "and more"), is_final: false }));
    expect(hook.result.current).toMatchObject({ count: 1, partial: "and more", streamStatus: "streaming" });
    hook.rerender({ id: "m2" });
    expect(hook.result.current).toEqual({ finals: [], partial: "", count: 0, streamStatus: "connecting" });
    act(() => shell.emit("transcript_final", final("m2", "second meeting")));
    expect(hook.result.current.finals.map((segment) => segment.transcript)).toEqual(["second meeting"]);
  });
});
