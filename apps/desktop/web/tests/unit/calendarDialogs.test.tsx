// The calendar's month cells and event dialog as the user handles them: a double click on an
// item opens that item alone, and a save the dialog cannot do says why.
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EventDialog } from "../../src/features/calendar/EventDialog";
import { MonthView } from "../../src/features/calendar/MonthView";
import type { CalendarItem } from "../../src/features/calendar/types";
import { useToastStore } from "../../src/stores/toastStore";

const day = new Date(2026, 2, 11);
const standUp: CalendarItem = {
  key: "event:e1",
  kind: "event",
  title: "Stand-up",
  start: new Date(2026, 2, 11, 9, 30),
  end: new Date(2026, 2, 11, 10),
  allDay: false,
  sourceKey: "velmor",
  eventId: "e1",
  meetingUrl: null,
  syncState: "local_only",
  notes: null,
};

beforeEach(() => useToastStore.getState().clear());
afterEach(cleanup);

describe("a month cell", () => {
  it("opens only the item's popover on a double click on the item, and a new event on the cell's own space", () => {
    const onNewAt = vi.fn();
    const onOpenItem = vi.fn();
    render(
      <MonthView cursor={day} selected={day} items={[standUp]} now={day} onSelect={() => undefined} onNewAt={onNewAt} onOpenDay={() => undefined} onOpenItem={onOpenItem} />,
    );
    const item = screen.getByRole("button", { name: /Stand-up/ });
    fireEvent.click(item);
    fireEvent.click(item);
    fireEvent.doubleClick(item);
    expect(onOpenItem).toHaveBeenCalledTimes(2);
    expect(onNewAt).not.toHaveBeenCalled();

    fireEvent.doubleClick(item.closest("[data-month-cell]")!);
    expect(onNewAt).toHaveBeenCalledWith(day);
  });
});

describe("the event dialog", () => {
  it("says why it cannot save when the start time was cleared", () => {
    const onClose = vi.fn();
    render(<EventDialog target={{ mode: "new", start: new Date(2026, 2, 11, 9), end: new Date(2026, 2, 11, 9, 30) }} onClose={onClose} />);
    const dialog = screen.getByRole("dialog");
    fireEvent.change(within(dialog).getByPlaceholderText("Add a title"), { target: { value: "Planning" } });
    fireEvent.change(within(dialog).getByLabelText("Start time"), { target: { value: "" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Add event" }));
    expect(useToastStore.getState().toasts.map((toast) => [toast.variant, toast.title])).toEqual([["warning", "Add a start time"]]);
    expect(onClose).not.toHaveBeenCalled();
  });
});
