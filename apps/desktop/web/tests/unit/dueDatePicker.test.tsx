import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { DueDatePicker } from "../../src/features/tasks/DueDatePicker";

function Harness({ initial, onChange }: { initial: Date | null; onChange: (value: Date | null) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <DueDatePicker
      value={value}
      onChange={(next) => {
        onChange(next);
        setValue(next);
      }}
    />
  );
}

describe("DueDatePicker", () => {
  it("shows six weeks from the Sunday before the first, and a picked day at 17:00", () => {
    const changes = vi.fn();
    render(<Harness initial={new Date(2026, 6, 15, 9, 30)} onChange={changes} />); // 15 July 2026
    fireEvent.click(screen.getByRole("button", { name: /Jul 15|Wed/ }));
    const days = screen.getAllByRole("button").filter((button) => button.hasAttribute("data-day"));
    expect(days).toHaveLength(42);
    expect(days[0].textContent).toBe("28"); // Sunday 28 June
    expect(days.find((day) => day.getAttribute("aria-pressed") === "true")?.textContent).toBe("15");
    fireEvent.click(days[10]); // Wednesday 8 July
    expect(changes).toHaveBeenLastCalledWith(new Date(2026, 6, 8, 17, 0, 0, 0));
  });

  it("clears the date with \"No date\" and moves between months", () => {
    const changes = vi.fn();
    render(<Harness initial={null} onChange={changes} />);
    fireEvent.click(screen.getByRole("button", { name: "Set due date" }));
    const title = new Date().toLocaleDateString(undefined, { month: "long", year: "numeric" });
    screen.getByText(title);
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    expect(screen.queryByText(title)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "No date" }));
    expect(changes).toHaveBeenLastCalledWith(null);
  });
});
