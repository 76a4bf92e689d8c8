// The command palette and the header search: what a query finds, and running an entry.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { User } from "@supabase/supabase-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, useLocation } from "react-router";
import { CommandPalette } from "../../../src/features/assist/components/CommandPalette";
import { useCommandPaletteStore } from "../../../src/features/assist/commandPaletteStore";
import { connectAssist, disconnectAssist } from "../../../src/features/assist/connections";
import { useAskDrawerStore } from "../../../src/features/assist/askDrawerStore";
import { groupEntries, paletteEntries } from "../../../src/features/assist/paletteEntries";
import { searchResults } from "../../../src/features/assist/topBarSearch";
import { useAccountGates } from "../../../src/stores/accountGates";
import { useAuthStore } from "../../../src/stores/authStore";

const meetings = [
  { id: "m1", title: "Acme kickoff", status: "completed" },
  { id: "m2", title: null, status: "recording" },
];
const documents = [
  { id: "d1", name: "Acme MSA", summary: null, state: "needs_review_now" },
  { id: "d2", name: "NDA", summary: "Mutual NDA with Acme" },
];
const tasks = [{ id: "t1", title: "Send Acme the deck", sourceLabel: "From Acme kickoff" }];
const data = { meetings, documents, tasks };

const titles = (entries: { category: string; title: string }[]) => entries.map((entry) => `${entry.category}: ${entry.title}`);
/** Signed in, on a page with both overlays. */
const EVERYTHING = { signedIn: true, record: true, ask: true };

describe("palette entries", () => {
  it("lists the two actions and ten navigation entries without a query", () => {
    const entries = paletteEntries("   ", { meetings: [], documents: [], tasks: [] }, EVERYTHING);
    expect(entries).toHaveLength(12);
    expect(titles(entries).slice(0, 3)).toEqual(["Actions: Start a new recording", "Actions: Ask Velmor", "Navigate: Dashboard"]);
    expect(entries[1].ask).toBe("What should I work on today?");
    expect(groupEntries(entries).map(([category, group]) => [category, group.length])).toEqual([
      ["Actions", 2],
      ["Navigate", 8],
      ["Admin", 2],
    ]);
  });

  it("matches a query in any case across titles, subtitles and categories, in category order", () => {
    const entries = paletteEntries("  ACME ", data, EVERYTHING);
    expect(titles(entries)).toEqual([
      'Actions: Ask Velmor: "acme"',
      "Meetings: Acme kickoff",
      "Documents: Acme MSA",
      "Documents: NDA",
      "Tasks: Send Acme the deck",
    ]);
    expect(entries[0].ask).toBe("acme");
    expect(entries.find((entry) => entry.title === "Acme MSA")?.subtitle).toBe("needs review_now");
    expect(titles(paletteEntries("people", data, EVERYTHING))).toEqual(['Actions: Ask Velmor: "people"', "Navigate: Relationships"]);
    expect(titles(paletteEntries("untitled", data, EVERYTHING))).toContain("Meetings: Untitled meeting");
    expect(titles(paletteEntries("meetings", data, EVERYTHING))).toEqual([
      'Actions: Ask Velmor: "meetings"',
      "Navigate: Meetings",
      "Meetings: Acme kickoff",
      "Meetings: Untitled meeting",
    ]);
  });

  it("offers an action only where its overlay is mounted, and nothing signed out", () => {
    expect(titles(paletteEntries("", data, { signedIn: true, record: false, ask: true })).slice(0, 2)).toEqual([
      "Actions: Ask Velmor",
      "Navigate: Dashboard",
    ]);
    expect(titles(paletteEntries("acme", data, { signedIn: true, record: true, ask: false }))[0]).toBe("Meetings: Acme kickoff");
    expect(paletteEntries("", data, { signedIn: false, record: true, ask: true })).toEqual([]);
    expect(paletteEntries("acme", data, { signedIn: false, record: true, ask: true })).toEqual([]);
  });

  it("cuts a long result list to 40", () => {
    const many = Array.from({ length: 60 }, (_, i) => ({ id: `m${i}`, title: `Standup ${i}`, status: "completed" }));
    expect(paletteEntries("standup", { meetings: many, documents: [], tasks: [] }, EVERYTHING)).toHaveLength(40);
  });
});

describe("header search", () => {
  it("finds at most five of each type, by name or alias", () => {
    const results = searchResults(" acme ", {
      meetings: [...meetings, ...Array.from({ length: 6 }, (_, i) => ({ id: `x${i}`, title: `Acme ${i}`, status: "completed" }))],
      tasks,
      entities: [
        { id: "e1", name: "Globex", kind: "company", aliases: ["ACME Holdings"] },
        { id: "e2", name: "Ana", kind: "person", aliases: [] },
        { id: "e3", name: "Acme renewal", kind: "deal", aliases: [] },
      ],
    });
    expect(results.map((result) => [result.icon, result.label, result.to])).toEqual([
      ["meeting", "Acme kickoff", "/meeting/m1"],
      ["meeting", "Acme 0", "/meeting/x0"],
      ["meeting", "Acme 1", "/meeting/x1"],
      ["meeting", "Acme 2", "/meeting/x2"],
      ["meeting", "Acme 3", "/meeting/x3"],
      ["task", "Send Acme the deck", "/tasks"],
      ["company", "Globex", "/entity/e1"],
      ["deal", "Acme renewal", "/entity/e3"],
    ]);
  });
});

describe("CommandPalette", () => {
  // Signed in past the account's gates, on a page that mounts the new-recording launcher and the Ask drawer.
  beforeEach(() => {
    const userId = "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1";
    useAuthStore.setState({ user: { id: userId } as User });
    useAccountGates.getState().settle("twoStep", userId, true);
    useAccountGates.getState().settle("legal", userId, true);
    connectAssist({ newRecordingShown: true });
    useAskDrawerStore.setState({ hosts: 1 });
  });

  afterEach(() => {
    cleanup();
    disconnectAssist();
    useCommandPaletteStore.getState().setOpen(false);
    useAuthStore.setState({ user: null });
    useAskDrawerStore.setState({ hosts: 0 });
  });

  function Where() {
    const location = useLocation();
    return <p data-testid="where">{location.pathname + location.search}</p>;
  }

  it("opens on Ctrl+K, loads meetings and documents, moves with the arrows and runs with Enter", () => {
    const loadMeetings = vi.fn();
    const loadDocuments = vi.fn();
    connectAssist({
      meetings: { items: [], loaded: false, error: null, load: loadMeetings },
      documents: { items: [], loaded: false, error: null, load: loadDocuments },
    });
    render(
      <MemoryRouter>
        <CommandPalette />
        <Where />
      </MemoryRouter>,
    );
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(loadMeetings).toHaveBeenCalledTimes(1);
    expect(loadDocuments).toHaveBeenCalledTimes(1);

    const input = screen.getByPlaceholderText("Search meetings, people, docs, tasks… or type to Ask Velmor");
    fireEvent.keyDown(input, { key: "ArrowUp" });
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(screen.getByRole("option", { selected: true }).textContent).toBe("Dashboard");
    fireEvent.change(input, { target: { value: "settings" } });
    expect(screen.getByRole("option", { selected: true }).textContent).toContain("Ask Velmor");
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(screen.getByTestId("where").textContent).toBe("/settings");
    expect(useCommandPaletteStore.getState().open).toBe(false);
  });

  it("opens the new-recording dialog for \"Start a new recording\", staying on the page", () => {
    const openNewRecording = vi.fn();
    connectAssist({ openNewRecording });
    render(
      <MemoryRouter initialEntries={["/tasks"]}>
        <CommandPalette />
        <Where />
      </MemoryRouter>,
    );
    act(() => useCommandPaletteStore.getState().setOpen(true));
    fireEvent.click(screen.getByRole("option", { name: /Start a new recording/ }));
    expect(openNewRecording).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("where").textContent).toBe("/tasks");
    expect(useCommandPaletteStore.getState().open).toBe(false);
  });

  it("asks Velmor with the query in lower case", () => {
    const sendAndOpen = vi.fn();
    useAskDrawerStore.setState({ sendAndOpen });
    render(
      <MemoryRouter>
        <CommandPalette />
      </MemoryRouter>,
    );
    act(() => useCommandPaletteStore.getState().setOpen(true));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Who Is ACME?" } });
    fireEvent.click(screen.getByText('Ask Velmor: "who is acme?"'));
    expect(sendAndOpen).toHaveBeenCalledWith("who is acme?");
  });
});
