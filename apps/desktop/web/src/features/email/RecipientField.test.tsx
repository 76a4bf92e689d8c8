import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecipientSuggestion } from "./emailBackend";

// Each call answers when the test says so, to play answers arriving out of order.
const pending: { query: string; answer: (found: RecipientSuggestion[]) => void }[] = [];
vi.mock("./emailBackend", () => ({
  suggestRecipients: (query: string) => new Promise<RecipientSuggestion[]>((answer) => pending.push({ query, answer })),
}));
const { RecipientField } = await import("./RecipientField");
const { SUGGEST_DELAY_MS } = await import("./useRecipientSuggestions");

function Field({ initial = [] as string[] }) {
  const [addresses, setAddresses] = useState(initial);
  return (
    <>
      <RecipientField id="to" label="To" addresses={addresses} onChange={setAddresses} />
      <output data-testid="list">{addresses.join(" ")}</output>
    </>
  );
}

const input = () => screen.getByLabelText("To") as HTMLInputElement;
const list = () => screen.getByTestId("list").textContent;
const suggestion = (email: string, displayName: string | null = null, source = "meeting") => ({ email, displayName, source });

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(SUGGEST_DELAY_MS);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  pending.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("recipient field", () => {
  it("commits with ';', ',' and Enter, clears what is no address, and adds an address only once", () => {
    render(<Field initial={["dan@x.io"]} />);
    fireEvent.change(input(), { target: { value: "jo@y.com" } });
    fireEvent.keyDown(input(), { key: ";" });
    expect(list()).toBe("dan@x.io jo@y.com");
    expect(input().value).toBe("");

    fireEvent.change(input(), { target: { value: "just-a-name" } });
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(input().value).toBe("");
    fireEvent.change(input(), { target: { value: "DAN@X.IO" } });
    fireEvent.keyDown(input(), { key: "," });
    expect(list()).toBe("dan@x.io jo@y.com");

    fireEvent.keyDown(input(), { key: "Backspace" });
    expect(list()).toBe("dan@x.io");
    fireEvent.click(screen.getByRole("button", { name: "Remove dan@x.io" }));
    expect(list()).toBe("");

    fireEvent.change(input(), { target: { value: "mia@z.org,," } });
    fireEvent.blur(input());
    expect(list()).toBe("mia@z.org");
  });

  it("keeps only the newest answer, leaves out chosen addresses and takes the highlighted one on Enter", async () => {
    render(<Field initial={["dan@x.io"]} />);
    fireEvent.focus(input());
    await settle();
    fireEvent.change(input(), { target: { value: "j" } });
    await settle();
    fireEvent.change(input(), { target: { value: "jo" } });
    await settle();
    expect(pending.map((call) => call.query)).toEqual(["", "j", "jo"]);

    await act(async () => pending[2].answer([suggestion("dan@x.io"), suggestion("jo@y.com", "Jo"), suggestion("joan@y.com")]));
    await act(async () => pending[1].answer([suggestion("stale@y.com")]));
    await act(async () => pending[0].answer([suggestion("older@y.com")]));
    const options = screen.getAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual(["Jojo@y.commeeting", "joan@y.commeeting"]);
    expect(options[0].getAttribute("aria-selected")).toBe("true");

    fireEvent.keyDown(input(), { key: "ArrowDown" });
    fireEvent.keyDown(input(), { key: "ArrowDown" });
    expect(screen.getAllByRole("option")[1].getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(input(), { key: "ArrowUp" });
    fireEvent.keyDown(input(), { key: "ArrowUp" });
    expect(screen.getAllByRole("option")[0].getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(list()).toBe("dan@x.io jo@y.com");
    expect(screen.queryByRole("option")).toBeNull();
  });

  it("commits a suggestion chosen with the pointer and keeps the focus", async () => {
    render(<Field />);
    input().focus();
    fireEvent.change(input(), { target: { value: "jo" } });
    await settle();
    await act(async () => pending.at(-1)!.answer([suggestion("jo@y.com")]));
    fireEvent.mouseDown(screen.getByRole("option"));
    expect(list()).toBe("jo@y.com");
    expect(document.activeElement).toBe(input());
  });
});
