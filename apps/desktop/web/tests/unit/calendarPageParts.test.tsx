import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { calendarShortcutOf, useCalendarShortcuts, type CalendarShortcut } from "../../src/features/calendar/shortcuts";
import { TourOverlay } from "../../src/features/tours/TourOverlay";
import { useTourStore } from "../../src/features/tours/tourStore";
import { HIGHLIGHT_CLASS, useHighlightParam } from "../../src/features/tasks/useHighlightParam";

describe("calendar shortcuts", () => {
  const key = (k: string, extra: Partial<KeyboardEvent> = {}, target: EventTarget | null = document.body) =>
    calendarShortcutOf({ key: k, ctrlKey: false, altKey: false, metaKey: false, target, ...extra });

  it("maps the page's keys", () => {
    expect(["d", "w", "m", "t", "ArrowLeft", "k", "ArrowRight", "j", "n", "x"].map((k) => key(k))).toEqual([
      "day", "week", "month", "today", "previous", "previous", "next", "next", "new", null,
    ]);
  });

  it("leaves chords with Ctrl, Alt or Meta and keys typed into fields alone", () => {
    expect(key("k", { ctrlKey: true })).toBeNull();
    expect(key("k", { metaKey: true })).toBeNull();
    expect(key("d", { altKey: true })).toBeNull();
    expect(key("w", {}, document.createElement("input"))).toBeNull();
    expect(key("w", {}, document.createElement("textarea"))).toBeNull();
    const editable = document.createElement("div");
    editable.contentEditable = "true";
    Object.defineProperty(editable, "isContentEditable", { value: true });
    expect(key("w", {}, editable)).toBeNull();
  });
});

describe("calendar shortcuts under a running tour", () => {
  afterEach(() => {
    act(() => useTourStore.getState().end(false));
    cleanup();
    localStorage.clear();
  });

  function CalendarKeys({ seen }: { seen: CalendarShortcut[] }) {
    useCalendarShortcuts(true, (shortcut) => seen.push(shortcut));
    return null;
  }

  it("leaves the keys to the tour while it runs, and has them back once it ends", () => {
    const seen: CalendarShortcut[] = [];
    // The page's listener is added first, as on the calendar page the tour starts over.
    render(<CalendarKeys seen={seen} />);
    render(<TourOverlay />);
    act(() => useTourStore.getState().start("main", "u1"));
    const press = (key: string) => act(() => void fireEvent.keyDown(window, { key }));
    press("ArrowRight");
    press("ArrowRight");
    press("ArrowLeft");
    press("n");
    press("j");
    expect(useTourStore.getState().stepIndex).toBe(1);
    expect(seen).toEqual([]);
    press("Escape");
    expect(useTourStore.getState().activeTour).toBeNull();
    press("ArrowRight");
    press("n");
    expect(seen).toEqual(["next", "new"]);
  });
});

function Rows({ ids }: { ids: string[] }) {
  const { register } = useHighlightParam();
  return (
    <ul>
      {ids.map((id) => (
        <li key={id} ref={register(id)}>
          {id}
        </li>
      ))}
    </ul>
  );
}

describe("useHighlightParam", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function renderAt(path: string, ids: string[]) {
    const router = createMemoryRouter([{ path: "/tasks", element: <Rows ids={ids} /> }], { initialEntries: [path] });
    const view = render(<RouterProvider router={router} />);
    return { router, view };
  }

  it("scrolls to the row, flashes it for 1.5 s and then drops the parameter", async () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    const { router, view } = renderAt("/tasks?highlight=b&tab=open", ["a", "b"]);
    const row = view.container.querySelector('[data-highlight-id="b"]')!;
    expect(row.classList.contains(HIGHLIGHT_CLASS)).toBe(true);
    expect(scrolled).toHaveBeenCalledWith({ block: "center", behavior: "smooth" });
    await act(async () => vi.advanceTimersByTime(1499));
    expect(row.classList.contains(HIGHLIGHT_CLASS)).toBe(true);
    await act(async () => vi.advanceTimersByTime(1));
    expect(row.classList.contains(HIGHLIGHT_CLASS)).toBe(false);
    expect(router.state.location.search).toBe("?tab=open");
  });

  it("drops a parameter that names no row after 2.5 s, flashing nothing", async () => {
    const { router, view } = renderAt("/tasks?highlight=missing", ["a"]);
    await act(async () => vi.advanceTimersByTime(2499));
    expect(router.state.location.search).toBe("?highlight=missing");
    await act(async () => vi.advanceTimersByTime(1));
    expect(router.state.location.search).toBe("");
    expect(view.container.querySelector(`.${HIGHLIGHT_CLASS}`)).toBeNull();
  });
});
