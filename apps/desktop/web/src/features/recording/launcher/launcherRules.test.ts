import { describe, expect, it } from "vitest";
import type { Meeting } from "../../meetings";
import { chipTarget, claimQuickStart, conflictTitle, pickableDocuments, pickSummary, togglePick } from "./launcherRules";

const meeting = (id: string, status: Meeting["status"], title: string | null = id): Meeting => ({
  id,
  owner_id: "u",
  title,
  kind: "meeting",
  status,
});

describe("launcher rules", () => {
  it("toggles a document's usage: the same twice unpicks, the other switches", () => {
    let picks = togglePick({}, "d1", "fill");
    expect(togglePick(picks, "d1", "fill")).toEqual({});
    picks = togglePick(picks, "d1", "context");
    expect(picks).toEqual({ d1: "context" });
    expect(pickSummary({ ...picks, d2: "fill", d3: "fill" })).toBe("2 to fill · 1 for context");
  });

  it("acts on each quick-start nonce once, never on 0", () => {
    expect(claimQuickStart(0)).toBe(false);
    expect(claimQuickStart(1)).toBe(true);
    expect(claimQuickStart(1)).toBe(false);
    expect(claimQuickStart(2)).toBe(true);
  });

  it("names the running recording, or a generic phrase", () => {
    expect(conflictTitle(meeting("a", "recording", "  Board sync "))).toBe("Board sync");
    expect(conflictTitle(meeting("a", "recording", "   "))).toBe("your current recording");
    expect(conflictTitle(null)).toBe("your current recording");
  });

  it("lists only PDFs whose name holds the filter", () => {
    const docs = [
      { id: "1", name: "NDA Acme.pdf", format: "pdf", size_bytes: 2048, state: "analyzed" },
      { id: "2", name: "acme notes.docx", format: "docx", size_bytes: 1, state: "analyzed" },
      { id: "3", name: "Invoice.pdf", format: "pdf", size_bytes: 1, state: "pending" },
    ];
    expect(pickableDocuments(docs, " ACME ").map((d) => d.id)).toEqual(["1"]);
    expect(pickableDocuments(docs, "").map((d) => d.id)).toEqual(["1", "3"]);
  });
});

describe("recording chip", () => {
  const store = [meeting("p1", "paused"), meeting("r1", "recording"), meeting("p2", "paused")];
  it.each([
    ["r1", { kind: "recording", id: "r1" }],
    [null, { kind: "paused", id: "p1" }],
    ["not-in-store", { kind: "paused", id: "p1" }],
  ])("with the native side recording %s it leads to %j", (nativeId, expected) => {
    const target = chipTarget(store, nativeId);
    expect(target && { kind: target.kind, id: target.meeting.id }).toEqual(expected);
  });

  it("shows nothing for a native recording whose meeting it does not know, with nothing paused", () => {
    expect(chipTarget([meeting("r1", "recording")], "other")).toBeNull();
    expect(chipTarget([], null)).toBeNull();
  });
});
