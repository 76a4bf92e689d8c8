// The document operations, the store and the e-mail attachment list against the backend
// stand-in through the real backend client, with the stand-in's own analysis function.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Row, Seed } from "../../../../../local-backend/src";
import { pdfFormFixture } from "../../../test-support/pdfFixture";
import { useStandIn } from "../../../tests/unit/standin";
import { documentRow, signInAs } from "./testing/documentRows";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const ME = { id: "5a0d0c3e-8d34-4c39-9d0b-00000000d0c5", email: "dee@example.com", password: "a long enough password" };
const service = { kind: "service" } as const;

let standIn: BackendStandIn;
let api: typeof import("./documentsApi");
let store: typeof import("./documentStore");
let attachments: typeof import("./emailAttachments");
let handle: () => import("../../stores/userHandle").UserHandle | null;

/** A fresh backend (which ends every session) with the user signed in again. */
async function seed(tables: Record<string, Row[]> = {}, extra: Partial<Seed> = {}): Promise<void> {
  standIn.reset({
    users: [ME],
    tables: { documents: [], document_fills: [], ...tables },
    ownerColumns: { documents: "owner_id" },
    defaults: { "*": { created_at: "$now" } },
    buckets: { documents: {} },
    builtinFunctions: ["analyze-document"],
    ...extra,
  });
  await signInAs(ME);
}

const doc = (id: string, overrides: Row = {}): Row => documentRow(ME.id, id, overrides);

const field = (label: string, value: string | null) => ({ label, value, type: "text", audience: "self" });

beforeAll(async () => {
  standIn = await useStandIn();
  api = await import("./documentsApi");
  store = await import("./documentStore");
  attachments = await import("./emailAttachments");
  const { userHandle } = await import("../../stores/userHandle");
  handle = () => userHandle();
});

beforeEach(async () => {
  await seed();
  store.useDocumentStore.getState().clear();
  store.setDocumentWorkspaceSource(null);
});

describe("uploadDocument", () => {
  it("stores a typeless .PDF under the user's folder, analyses it and answers the analysed row", async () => {
    const file = new File([pdfFormFixture("Service agreement", ["full_name", "client_email", "start_date"])], "Agreement.PDF");
    const row = await api.uploadDocument(file, false, handle());

    expect(row).toMatchObject({ name: "Agreement", format: "pdf", usage: "fill", state: "analyzed", owner_id: ME.id, size_bytes: file.size });
    expect(row.storage_path).toBe(`${ME.id}/${row.id}.pdf`);
    const stored = standIn.storage.objects("documents")[row.storage_path];
    expect(stored.contentType).toBe("application/pdf");
    expect(stored.data.length).toBe(file.size);
    expect((row.fields as Row[]).map((f) => [f.label, f.type, f.audience])).toEqual([
      ["Full name", "text", "self"],
      ["Client email", "email", "recipient"],
      ["Start date", "date", "self"],
    ]);
    expect(standIn.functions.calls.map((call) => [call.name, call.body])).toEqual([["analyze-document", { document_id: row.id }]]);
  });

  it("makes a context document from the switch, a Word file with its content type", async () => {
    const file = new File([new Uint8Array([0x50, 0x4b, 3, 4])], "About us.docx", { type: "" });
    const row = await api.uploadDocument(file, true, handle());
    expect(row).toMatchObject({ name: "About us", format: "docx", usage: "context", state: "analyzed" });
    expect(row.business_context_summary).toBeTruthy();
    expect(standIn.storage.objects("documents")[row.storage_path].contentType).toBe(
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    );
  });

  it.each([
    ["a type it does not take", new File(["x"], "notes.txt", { type: "text/plain" }), "Only PDF and Word (.docx) files are supported."],
    ["one byte over 25 MiB", new File([new Uint8Array(26_214_401)], "big.pdf"), "File is too large (25.0MB). Max: 25.0MB."],
  ])("refuses %s before anything is written", async (_, file, message) => {
    await expect(api.uploadDocument(file, false, handle())).rejects.toThrow(message);
    expect(standIn.db.rows("documents")).toEqual([]);
    expect(standIn.functions.calls).toEqual([]);
  });

  it("leaves no row behind when the file cannot be stored", async () => {
    await seed({}, { buckets: {} });
    await expect(api.uploadDocument(new File([pdfFormFixture("x", [])], "x.pdf"), false, handle())).rejects.toThrow(/^Upload failed: Bucket not found/);
    expect(standIn.db.rows("documents")).toEqual([]);
  });

  it("keeps the row and the file when the analysis fails, which marks the row failed", async () => {
    await expect(api.uploadDocument(new File(["not a pdf"], "broken.pdf"), false, handle())).rejects.toThrow(
      "Analysis failed: This file is not a readable PDF.",
    );
    const [row] = standIn.db.rows("documents");
    expect(row).toMatchObject({ state: "failed", last_error: "This file is not a readable PDF." });
    expect(Object.keys(standIn.storage.objects("documents"))).toEqual([row.storage_path]);
  });

  it("needs a signed-in user", async () => {
    const { useAuthStore } = await import("../../stores/authStore");
    await useAuthStore.getState().signOut();
    await expect(api.uploadDocument(new File(["%PDF-"], "a.pdf"), false, handle())).rejects.toThrow("Not signed in");
  });
});

describe("saveDocumentFields", () => {
  it.each([
    ["all values given: filled, with the time", "analyzed", [field("A", "1"), field("B", "2")], "filled", true],
    ["one value cleared: back to analyzed", "filled", [field("A", "1"), field("B", null)], "analyzed", false],
    ["no fields at all: never filled", "analyzed", [], "analyzed", false],
    ["a failed analysis keeps its state", "failed", [field("A", "1")], "failed", false],
    ["a running fill keeps its state", "filling", [field("A", "1")], "filling", false],
    ["a running fill, one value missing, keeps its state", "filling", [field("A", null)], "filling", false],
  ])("%s", async (_, state, fields, expected, stamped) => {
    await seed({ documents: [doc("d1", { state, filled_at: null })] });
    const normalized = (await import("./types")).normalizeDocumentFields(fields);
    const row = await api.saveDocumentFields("d1", normalized);
    expect(row.state).toBe(expected);
    expect(Boolean(row.filled_at)).toBe(stamped);
    expect(standIn.db.rows("documents")[0].fields).toEqual(normalized);
  });

  it("fails with the step's text for a document it cannot see", async () => {
    await seed({ documents: [doc("theirs", { owner_id: "someone else" })] });
    await expect(api.saveDocumentFields("theirs", [])).rejects.toThrow("Couldn't save: document not found");
  });
});

describe("usage, attaching, templates", () => {
  it("switching a context document back to fill clears its business-context digest", async () => {
    await seed({ documents: [doc("d1", { usage: "context", business_context_summary: "digest" })] });
    const row = await api.setDocumentUsage("d1", false);
    expect(row).toMatchObject({ usage: "fill", business_context_summary: null });
    expect(standIn.functions.calls).toEqual([]);
  });

  it("switching an analysed document without a digest to context analyses it again", async () => {
    await seed({ documents: [doc("d1")] });
    standIn.storage.put("documents", `${ME.id}/d1.pdf`, Buffer.from(pdfFormFixture("d1", ["name"])), "application/pdf", true);
    const row = await api.setDocumentUsage("d1", true);
    expect(standIn.functions.calls.map((call) => call.body)).toEqual([{ document_id: "d1" }]);
    expect(row).toMatchObject({ usage: "context", state: "analyzed", business_context_summary: "Business context from d1." });
  });

  it("switching a document that has a digest to context only updates it", async () => {
    await seed({ documents: [doc("d1", { business_context_summary: "kept" })] });
    expect(await api.setDocumentUsage("d1", true)).toMatchObject({ usage: "context", business_context_summary: "kept" });
    expect(standIn.functions.calls).toEqual([]);
  });

  it("attaches a document to a meeting", async () => {
    await seed({ documents: [doc("d1")] });
    expect((await api.attachDocumentToMeeting("d1", "m1")).meeting_id).toBe("m1");
  });

  it("lists analysed and filled templates to fill, newest first", async () => {
    await seed({
      documents: [
        doc("old", { created_at: "2026-01-01T00:00:00Z" }),
        doc("filled", { state: "filled", created_at: "2026-01-03T00:00:00Z" }),
        doc("context", { usage: "context" }),
        doc("analyzing", { state: "analyzing" }),
        doc("failed", { state: "failed" }),
      ],
    });
    expect((await api.listFillTemplates()).map((row) => row.id)).toEqual(["filled", "old"]);
  });

  it("re-analysis of a document that disappeared says so", async () => {
    await seed({}, { functions: { "analyze-document": { json: { ok: true } } } });
    await expect(api.reanalyzeDocument("gone")).rejects.toThrow("Document not found after re-analysis");
  });

  it("analyses a row an upload left pending once its file is stored, and then finds the file to delete", async () => {
    // The upload's user signed out between sending the file and recording where it went.
    await seed({ documents: [doc("d1", { storage_path: "pending", state: "uploaded" })] });
    standIn.storage.put("documents", `${ME.id}/d1.pdf`, Buffer.from(pdfFormFixture("W9", ["name"])), "application/pdf", true);
    expect(await api.reanalyzeDocument("d1")).toMatchObject({ state: "analyzed", storage_path: `${ME.id}/d1.pdf` });

    await seed({ documents: [doc("d2", { storage_path: "pending", state: "uploaded" })] });
    standIn.storage.put("documents", `${ME.id}/d2.pdf`, Buffer.from("%PDF-1.4"), "application/pdf", true);
    await api.deleteDocument("d2");
    expect(standIn.db.rows("documents")).toEqual([]);
    expect(standIn.storage.objects("documents")).toEqual({});
  });

  it("reports the analysis function's own message", async () => {
    await seed({ documents: [doc("d1")] }, { functions: { "analyze-document": { status: 500, json: { error: { message: "model overloaded" } } } } });
    await expect(api.reanalyzeDocument("d1")).rejects.toThrow("Analysis failed: model overloaded");
  });
});

describe("deleteDocument and signed links", () => {
  it("removes the stored file and the row", async () => {
    await seed({ documents: [doc("d1")] });
    standIn.storage.put("documents", `${ME.id}/d1.pdf`, Buffer.from("%PDF-1.4"), "application/pdf", true);
    standIn.storage.put("documents", `${ME.id}/other.pdf`, Buffer.from("%PDF-1.4"), "application/pdf", true);
    await api.deleteDocument("d1");
    expect(standIn.db.rows("documents")).toEqual([]);
    expect(Object.keys(standIn.storage.objects("documents"))).toEqual([`${ME.id}/other.pdf`]);
  });

  it("deletes only the row of a document whose file was never stored", async () => {
    await seed({ documents: [doc("d1", { storage_path: "pending" })] });
    standIn.storage.put("documents", "pending", Buffer.from("not this"), "text/plain", true);
    await api.deleteDocument("d1");
    expect(standIn.db.rows("documents")).toEqual([]);
    expect(Object.keys(standIn.storage.objects("documents"))).toEqual(["pending"]);
  });

  it("signs a link that downloads the file", async () => {
    await seed();
    standIn.storage.put("documents", `${ME.id}/d1.pdf`, Buffer.from("%PDF-1.4 body"), "application/pdf", true);
    const url = await api.signStoragePath(`${ME.id}/d1.pdf`);
    const response = await fetch(url);
    expect(await response.text()).toBe("%PDF-1.4 body");
  });

  it("a link refused by the backend fails with the step's text", async () => {
    const { useAuthStore } = await import("../../stores/authStore");
    await useAuthStore.getState().signOut();
    await expect(api.signStoragePath("x")).rejects.toThrow("Couldn't sign URL: not signed in");
  });
});

describe("DocumentStore", () => {
  it("loads the user's documents newest first, scoped to the active workspace", async () => {
    await seed({
      documents: [
        doc("a", { created_at: "2026-01-01T00:00:00Z", workspace_id: "w1" }),
        doc("b", { created_at: "2026-01-02T00:00:00Z", workspace_id: "w2" }),
        doc("c", { created_at: "2026-01-03T00:00:00Z", workspace_id: "w1" }),
        doc("theirs", { owner_id: "someone" }),
      ],
    });
    const state = () => store.useDocumentStore.getState();
    await state().loadDocuments();
    expect(state().documents.map((d) => d.id)).toEqual(["c", "b", "a"]);
    store.setDocumentWorkspaceSource(() => "w1");
    await state().loadDocuments();
    expect(state().documents.map((d) => d.id)).toEqual(["c", "a"]);
    expect(state().isLoading).toBe(false);
  });

  it("keeps its documents and shows the error when a load fails", async () => {
    await seed({ documents: [doc("a")] });
    const state = () => store.useDocumentStore.getState();
    await state().loadDocuments();
    standIn.db.failTable("documents", { code: "42P01", message: "relation gone" });
    await state().loadDocuments();
    expect(state()).toMatchObject({ lastError: "relation gone", isLoading: false });
    expect(state().documents.map((d) => d.id)).toEqual(["a"]);
  });

  it("upserts in place or first, removes and clears", () => {
    const state = () => store.useDocumentStore.getState();
    const row = (id: string, name = id) => doc(id, { name }) as unknown as import("./types").DocumentRecord;
    state().upsert(row("a"));
    state().upsert(row("b"));
    state().upsert(row("a", "renamed"));
    expect(state().documents.map((d) => [d.id, d.name])).toEqual([
      ["b", "b"],
      ["a", "renamed"],
    ]);
    state().remove("b");
    expect(state().documents.map((d) => d.id)).toEqual(["a"]);
    state().clear();
    expect(state()).toMatchObject({ documents: [], lastError: null });
  });

  it("lists only the active workspace's documents: a page of another workspace that answers after a switch adds none", () => {
    const state = () => store.useDocumentStore.getState();
    const row = (id: string, workspace_id: string | null) => doc(id, { workspace_id }) as unknown as import("./types").DocumentRecord;
    store.setDocumentWorkspaceSource(() => "w2");
    state().upsert(row("from-w1", "w1"));
    state().upsert(row("from-w2", "w2"));
    state().upsert(row("unplaced", null));
    expect(state().documents.map((d) => d.id)).toEqual(["unplaced", "from-w2"]);
  });
});

describe("listEmailAttachments", () => {
  const fill = (id: string, fields: Row = {}): Row => ({
    id,
    template_document_id: "t1",
    counterparty_name: null,
    filled_storage_path: `${ME.id}/fills/${id}.pdf`,
    state: "filled",
    meeting_id: null,
    created_at: "2026-02-01T00:00:00Z",
    ...fields,
  });

  it("puts the meeting's items first, fills before documents in each group, and names fills by their template", async () => {
    await seed({
      documents: [
        doc("t1", { name: "NDA", created_at: "2026-01-01T00:00:00Z" }),
        doc("mine", { name: "Pricing", meeting_id: "m1", created_at: "2026-01-02T00:00:00Z" }),
        doc("unnamed", { name: "", created_at: "2026-01-03T00:00:00Z" }),
        doc("pending", { storage_path: "pending" }),
      ],
      document_fills: [
        fill("f-other", { counterparty_name: "Acme", created_at: "2026-02-03T00:00:00Z" }),
        fill("f-here", { meeting_id: "m1", created_at: "2026-02-02T00:00:00Z" }),
        fill("f-orphan", { template_document_id: "missing" }),
        fill("f-running", { state: "filling" }),
        fill("f-nofile", { filled_storage_path: null }),
      ],
    });
    const list = await attachments.listEmailAttachments("m1");
    expect(list.map((item) => [item.key, item.name, item.fromThisMeeting])).toEqual([
      ["fill:f-here", "NDA", true],
      ["document:mine", "Pricing", true],
      ["fill:f-other", "NDA — Acme", false],
      ["fill:f-orphan", "Filled document", false],
      ["document:unnamed", "Document", false],
      ["document:t1", "NDA", false],
    ]);
    expect(list[0]).toMatchObject({ kind: "fill", id: "f-here", input: { fill_id: "f-here" } });
    expect(list[1]).toMatchObject({ kind: "document", id: "mine", input: { document_id: "mine" } });
  });

  it("without a meeting keeps fills then documents, and fails a failed fills read (never none)", async () => {
    await seed({ documents: [doc("d1", { meeting_id: "m1" })], document_fills: [fill("f1")] });
    expect((await attachments.listEmailAttachments()).map((item) => [item.key, item.fromThisMeeting])).toEqual([
      ["fill:f1", false],
      ["document:d1", false],
    ]);
    standIn.db.failTable("document_fills", { code: "57014", message: "statement timeout" });
    await expect(attachments.listEmailAttachments()).rejects.toThrow("Couldn't load filled documents: statement timeout");
  });

  it("fails with the step's text when the documents cannot be read", async () => {
    await seed();
    standIn.db.failTable("documents", { code: "42501", message: "denied" });
    await expect(attachments.listEmailAttachments()).rejects.toThrow("Couldn't load documents: denied");
  });
});
