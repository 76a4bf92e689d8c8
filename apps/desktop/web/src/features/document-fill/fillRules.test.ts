import { describe, expect, it } from "vitest";
import { capturesReducer, isCaptured, type CaptureMap } from "./captures";
import { fillDownloadName, nameForKind } from "./downloadNames";
import { fillKey, sharedWhileRunning } from "./fillRequests";
import { hasViewableFile, type FieldCapture } from "./fillTypes";
import { liveVariables, recipientQuestions, variableKey, type VariableDocument, type VariableSource } from "./variables";

const field = (label: string, audience: VariableSource["audience"] = "self"): VariableSource => ({
  label,
  description: null,
  type: "text",
  audience,
});

describe("document variables", () => {
  it.each([
    ["  Full   Name ", "full name"],
    ["FULL\tNAME", "full name"],
    ["Start\n date", "start date"],
    ["", ""],
  ])("keys %j as %j", (label, key) => expect(variableKey(label)).toBe(key));

  it("merges labels that differ only in case and spacing, labelled as the first document has it", () => {
    const documents: VariableDocument[] = [
      { usage: "fill", fields: [field("Company Name", "recipient"), field("Start date")] },
      { usage: "fill", fields: [field(" company  name ", "self")] },
      { usage: "fill", fields: [field("COMPANY NAME")] },
      { usage: "context", fields: [field("Company name"), field("Secret context field")], questions: ["Context question?"] },
    ];
    const variables = liveVariables(documents);
    expect(variables.map((v) => [v.key, v.label, v.audience, v.docCount])).toEqual([
      ["company name", "Company Name", "recipient", 3],
      ["start date", "Start date", "self", 1],
    ]);
  });

  it("lists each non-blank question once, first wording kept, never from context documents", () => {
    const documents: VariableDocument[] = [
      { usage: "fill", fields: [], questions: ["Which entity signs?", "  ", 42, "Billing address?"] },
      { usage: "fill", fields: [], questions: [" which ENTITY signs? ", "Payment terms?"] },
      { usage: "context", fields: [], questions: ["Context only?"] },
      { usage: "fill", fields: [], questions: "not a list" },
    ];
    expect(recipientQuestions(documents)).toEqual(["Which entity signs?", "Billing address?", "Payment terms?"]);
  });
});

describe("fill requests", () => {
  it("key on template, meeting and the counterparty e-mail trimmed and lower-cased", () => {
    expect(fillKey("t1", "m1", "  Ada@Example.COM ")).toBe("t1::m1::ada@example.com");
    expect(fillKey("t1", "m1")).toBe("t1::m1::");
    expect(fillKey("t1", "m1", null)).toBe(fillKey("t1", "m1", "   "));
  });

  it("share a running request with the same key, and start anew once it settled", async () => {
    const share = sharedWhileRunning<number>();
    let started = 0;
    let release: (value: number) => void = () => {};
    const start = () => {
      started += 1;
      return new Promise<number>((resolve) => (release = resolve));
    };
    const first = share("k", start);
    const second = share("k", start);
    const other = share("other", () => Promise.resolve(7));
    expect(started).toBe(1);
    release(1);
    expect(await Promise.all([first, second, other])).toEqual([1, 1, 7]);
    const failing = share("k", () => Promise.reject(new Error("boom")));
    await expect(failing).rejects.toThrow("boom");
    await expect(share("k", () => Promise.resolve(2))).resolves.toBe(2);
  });
});

describe("captures", () => {
  const capture = (key: string, value: string): FieldCapture => ({
    meeting_id: "m",
    owner_id: "u",
    var_key: key,
    label: key,
    field_type: null,
    audience: null,
    value,
    source_quote: null,
    captured_via: "ai",
  });

  it("take the stored rows, then live changes and own saves, by variable key", () => {
    let state: CaptureMap = capturesReducer({}, { type: "loaded", rows: [capture("name", "Ada"), capture("date", "")] });
    expect(isCaptured(state, "name")).toBe(true);
    expect(isCaptured(state, "date")).toBe(false);
    state = capturesReducer(state, { type: "changed", eventType: "UPDATE", row: capture("date", "May 1"), old: null });
    state = capturesReducer(state, { type: "changed", eventType: "INSERT", row: { value: "no key" }, old: null });
    state = capturesReducer(state, { type: "saved", row: { ...capture("name", "Ada L."), captured_via: "manual" } });
    expect(Object.keys(state).sort()).toEqual(["date", "name"]);
    expect(state.name.value).toBe("Ada L.");
    expect(state.date.value).toBe("May 1");
    const unchanged = capturesReducer(state, { type: "changed", eventType: "DELETE", row: null, old: {} });
    expect(unchanged).toBe(state);
    state = capturesReducer(state, { type: "changed", eventType: "DELETE", row: null, old: { var_key: "name" } });
    expect(Object.keys(state)).toEqual(["date"]);
    expect(capturesReducer(state, { type: "reset" })).toEqual({});
  });
});

describe("filled files", () => {
  const fill = { counterparty_name: null, filled_at: null, created_at: "2026-03-04T10:00:00Z", filled_storage_path: "u/f.pdf" };

  it.each([
    ["NDA (v2)", { ...fill, counterparty_name: "Zoë O'Neil", filled_at: "2026-05-06T09:00:00Z" }, "pdf", "NDA v2 — Zo ONeil 2026-05-06.pdf"],
    ["¿¿", fill, "pdf", "document — fill 2026-03-04.pdf"],
    ["Lease", { ...fill, created_at: "" }, "pdf", "Lease — fill fill.pdf"],
    ["Lease", { ...fill, filled_storage_path: "u/f.DOCX" }, "kind", "Lease — fill 2026-03-04.docx"],
    ["Lease", { ...fill, filled_storage_path: "u/f.DOCX" }, "pdf", "Lease — fill 2026-03-04.pdf"],
  ] as const)("%s names its download", (template, given, extension, expected) => {
    expect(fillDownloadName(template, given, extension)).toBe(expected);
  });

  it("take the extension of the file's kind", () => {
    expect(nameForKind("Lease — Ada 2026-01-01.pdf", "docx")).toBe("Lease — Ada 2026-01-01.docx");
    expect(nameForKind("Lease.DOCX", "pdf")).toBe("Lease.pdf");
    expect(nameForKind("Lease", "pdf")).toBe("Lease.pdf");
  });

  it.each([
    ["filled", "u/f.pdf", true],
    // Fields completed by hand after rendering: the file is still there to view.
    ["filling", "u/f.pdf", true],
    ["failed", "u/f.pdf", false],
    ["filled", null, false],
    ["filled", "", false],
  ])("a %s fill with file %j can be viewed: %s", (state, path, viewable) => {
    expect(hasViewableFile({ state, filled_storage_path: path })).toBe(viewable);
  });
});
