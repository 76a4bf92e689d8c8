// The document library's pure rules: field normalisation, what may be uploaded, the state a
// save leads to, and the attachment helpers of the e-mail composer.
import { describe, expect, it } from "vitest";
import { attachmentMimeType, bytesToBase64 } from "./emailAttachments";
import { normalizeDocumentFields } from "./types";
import { documentFormatOf, documentNameOf, formatFileSize, savedFillState, uploadRefusal } from "./uploadRules";

describe("normalizeDocumentFields", () => {
  it("drops elements that are not objects and defaults every property of the rest", () => {
    const fields = normalizeDocumentFields([
      null,
      "Name",
      7,
      ["nested"],
      {},
      {
        label: "Start date",
        description: "When work begins",
        type: "date",
        audience: "recipient",
        value: "2026-03-01",
        inferred_value: "2026-02-28",
        inferred_source: "meeting",
        needs_input: true,
        source_quote: "we start March first",
        position: { page: 1, x: 10 },
        widget_name: "start_date",
      },
      { label: 5, type: "checkbox", audience: "someone", inferred_source: "guess", needs_input: "yes", position: [1, 2], value: 3 },
    ]);
    const untitled = {
      label: "Untitled",
      description: null,
      type: "text",
      audience: "self",
      value: null,
      inferred_value: null,
      inferred_source: null,
      needs_input: false,
      source_quote: null,
      position: null,
      widget_name: null,
    };
    expect(fields).toEqual([
      untitled,
      {
        label: "Start date",
        description: "When work begins",
        type: "date",
        audience: "recipient",
        value: "2026-03-01",
        inferred_value: "2026-02-28",
        inferred_source: "meeting",
        needs_input: true,
        source_quote: "we start March first",
        position: { page: 1, x: 10 },
        widget_name: "start_date",
      },
      untitled,
    ]);
  });

  it.each([[null], [undefined], ["[]"], [{ label: "x" }]])("answers no fields for stored %j", (stored) => {
    expect(normalizeDocumentFields(stored)).toEqual([]);
  });

  it("keeps the audience 'either'", () => {
    expect(normalizeDocumentFields([{ audience: "either" }])[0].audience).toBe("either");
  });
});

describe("upload rules", () => {
  const MiB = 1024 * 1024;
  it.each([
    ["a PDF by type", { name: "contract", type: "application/pdf", size: 10 }, null, "pdf"],
    ["a PDF by an upper-case name without a type", { name: "NDA.PDF", type: "", size: 10 }, null, "pdf"],
    ["Word by type", { name: "form", type: "application/vnd.openxmlformats-officedocument.wordprocessingml.document", size: 1 }, null, "docx"],
    ["Word by name", { name: "Form.Docx", type: "application/octet-stream", size: 1 }, null, "docx"],
    ["exactly 25 MiB", { name: "big.pdf", type: "", size: 25 * MiB }, null, "pdf"],
    ["one byte more", { name: "big.pdf", type: "", size: 25 * MiB + 1 }, "File is too large (25.0MB). Max: 25.0MB.", "pdf"],
    ["a much larger file", { name: "huge.pdf", type: "", size: 40 * MiB + 300 * 1024 }, "File is too large (40.3MB). Max: 25.0MB.", "pdf"],
    ["an old Word file", { name: "letter.doc", type: "application/msword", size: 1 }, "Only PDF and Word (.docx) files are supported.", null],
    ["a picture", { name: "scan.png", type: "image/png", size: 1 }, "Only PDF and Word (.docx) files are supported.", null],
  ])("%s", (_, file, refusal, format) => {
    expect(uploadRefusal(file)).toBe(refusal);
    expect(documentFormatOf(file)).toBe(format);
  });

  it.each([
    ["NDA.PDF", "NDA"],
    ["offer.final.docx", "offer.final"],
    ["notes.pdf.txt", "notes.pdf.txt"],
    ["archive.PDF.pdf", "archive.PDF"],
  ])("names %s as %s", (fileName, name) => {
    expect(documentNameOf(fileName)).toBe(name);
  });

  it.each([
    [0, "0B"],
    [1023, "1023B"],
    [1024, "1.0KB"],
    [1536, "1.5KB"],
    [1024 * 1024 - 1, "1024.0KB"],
    [1024 * 1024, "1.0MB"],
  ])("writes %i bytes as %s", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe("savedFillState", () => {
  const now = new Date("2026-03-04T05:06:07.000Z");
  it.each([
    ["every field has a value", [{ value: "a" }, { value: "b" }], { state: "filled", filled_at: "2026-03-04T05:06:07.000Z" }],
    ["one field is empty", [{ value: "a" }, { value: null }], { state: "analyzed", filled_at: null }],
    ["one value is blank", [{ value: "a" }, { value: "  " }], { state: "analyzed", filled_at: null }],
    ["there are no fields", [], { state: "analyzed", filled_at: null }],
  ])("when %s", (_, fields, expected) => {
    expect(savedFillState(fields, now)).toEqual(expected);
  });
});

describe("attachment helpers", () => {
  it.each([
    ["Contract.PDF", "application/pdf"],
    ["old.doc", "application/msword"],
    ["form.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"],
    ["sheet.xls", "application/vnd.ms-excel"],
    ["sheet.final.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"],
    ["deck.ppt", "application/vnd.ms-powerpoint"],
    ["deck.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"],
    ["notes.txt", "text/plain"],
    ["data.csv", "text/csv"],
    ["a.png", "image/png"],
    ["a.jpg", "image/jpeg"],
    ["a.JPEG", "image/jpeg"],
    ["a.gif", "image/gif"],
    ["a.webp", "image/webp"],
    ["bundle.zip", "application/zip"],
    ["README", "application/octet-stream"],
    ["archive.tar.gz", "application/octet-stream"],
    ["trailing.", "application/octet-stream"],
    ["proto.constructor", "application/octet-stream"],
  ])("%s is %s", (name, mime) => {
    expect(attachmentMimeType(name)).toBe(mime);
  });

  it.each([0, 1, 2, 3, 32_767, 32_768, 32_769, 65_536 + 5])("encodes %i bytes as standard base64", (length) => {
    // Every byte value, so that a slice boundary inside a multi-byte run would show.
    const bytes = Uint8Array.from({ length }, (_, index) => (index * 7 + 3) % 256);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});
