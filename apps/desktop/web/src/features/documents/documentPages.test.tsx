// The library and the document page against the stand-in: search, the business-context
// switch, delete, and how the document page shows a failed, scanned or missing document.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Row } from "../../../../../local-backend/src";
import { pdfFormFixture } from "../../../test-support/pdfFixture";
import { useStandIn } from "../../../tests/unit/standin";
import { documentRow, signInAs } from "./testing/documentRows";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const ME = { id: "5a0d0c3e-8d34-4c39-9d0b-00000000d0c6", email: "lib@example.com", password: "a long enough password" };

let standIn: BackendStandIn;
let documents: typeof import(".");
let toasts: typeof import("../../stores/toastStore");

const doc = (id: string, overrides: Row = {}): Row => documentRow(ME.id, id, overrides);

async function seed(rows: Row[]): Promise<void> {
  standIn.reset({
    users: [ME],
    tables: { documents: rows, meetings: [] },
    ownerColumns: { documents: "owner_id", meetings: "owner_id" },
    buckets: { documents: {} },
    builtinFunctions: ["analyze-document"],
    rpc: { reap_stale_recordings: { json: 0 } },
  });
  await signInAs(ME);
}

beforeAll(async () => {
  standIn = await useStandIn();
  documents = await import(".");
  toasts = await import("../../stores/toastStore");
});

beforeEach(() => {
  documents.useDocumentStore.getState().clear();
  toasts.useToastStore.getState().clear();
});

afterEach(cleanup);

function open(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="documents" element={<documents.DocumentsPage />} />
        <Route path="documents/:id" element={<documents.DocumentPage FillSection={() => null} />} />
      </Routes>
    </MemoryRouter>,
  );
}

const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => [toast.title, toast.description]);

describe("DocumentsPage", () => {
  it("searches names and summaries, and says when nothing matches", async () => {
    await seed([
      doc("NDA", { summary_text: "Mutual confidentiality", fields: [{ label: "Name" }, { label: "Date" }], meeting_id: "m1" }),
      doc("Pricing sheet", { usage: "context", created_at: "2026-03-02T10:00:00.000Z" }),
    ]);
    open("/documents");
    const nda = await screen.findByRole("link", { name: "NDA" });
    expect(within(nda).getByText("2 fields")).toBeTruthy();
    expect(within(nda).getByText("attached to meeting")).toBeTruthy();
    expect(within(screen.getByRole("link", { name: "Pricing sheet" })).getByText("business context")).toBeTruthy();

    const search = screen.getByPlaceholderText("Search by document name or summary…");
    fireEvent.change(search, { target: { value: "  CONFIDENTIAL " } });
    expect(screen.queryByRole("link", { name: "Pricing sheet" })).toBeNull();
    expect(screen.getByRole("link", { name: "NDA" })).toBeTruthy();
    fireEvent.change(search, { target: { value: "lease" } });
    expect(screen.getByText("Nothing matches that search")).toBeTruthy();
  });

  it("switches a document to business context and back, and deletes one after confirmation", async () => {
    await seed([doc("NDA", { business_context_summary: "digest" })]);
    open("/documents");
    const row = await screen.findByRole("link", { name: "NDA" });
    fireEvent.click(within(row).getByRole("button", { name: "Use as business context" }));
    await within(row).findByText("business context");
    fireEvent.click(within(row).getByRole("button", { name: "Remove from business context" }));
    await waitFor(() => expect(within(row).queryByText("business context")).toBeNull());
    expect(toastTitles()).toEqual([
      ["Added to business context", 'Velmor is reading "NDA" into the context it uses on every call.'],
      ["Removed from business context", '"NDA" no longer informs Velmor.'],
    ]);
    expect(standIn.db.rows("documents")[0]).toMatchObject({ usage: "fill", business_context_summary: null });

    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(within(row).getByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenLastCalledWith(`Delete "NDA"? This can't be undone.`);
    expect(standIn.db.rows("documents")).toHaveLength(1);
    fireEvent.click(within(row).getByRole("button", { name: "Delete" }));
    await screen.findByText("No documents yet");
    expect(standIn.db.rows("documents")).toEqual([]);
    confirm.mockRestore();
  });

  it("uploads only the first of several dropped files, as context when the switch is on", async () => {
    await seed([]);
    open("/documents");
    await screen.findByText("No documents yet");
    fireEvent.click(screen.getByRole("switch"));
    const files = [new File([pdfFormFixture("About", ["company"])], "About us.pdf"), new File(["%PDF-"], "second.pdf")];
    fireEvent.drop(screen.getByTestId("upload-card"), { dataTransfer: { files } });
    await waitFor(() => expect(toastTitles()).toEqual([["Document analyzed", "About us · added to your business context"]]));
    expect(standIn.db.rows("documents").map((row) => [row.name, row.usage])).toEqual([["About us", "context"]]);
  });
});

describe("DocumentsPage when things go wrong", () => {
  it("shows a failed load as a failure, not as an empty library, and loads again on request", async () => {
    await seed([doc("NDA")]);
    standIn.db.failTable("documents", { code: "57014", message: "statement timeout", methods: ["GET"] });
    open("/documents");
    await screen.findByText("Couldn't load documents");
    expect(screen.queryByText("No documents yet")).toBeNull();
    expect(toastTitles()).toEqual([["Couldn't load documents", "statement timeout"]]);

    standIn.db.failTable("documents", null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByRole("link", { name: "NDA" });
  });

  it("shows a failed reload for another workspace as a failure, not the previous workspace's documents or none", async () => {
    await seed([doc("NDA")]);
    open("/documents");
    await screen.findByRole("link", { name: "NDA" });

    // The workspace changes: the list is emptied at once, and the reload fails.
    standIn.db.failTable("documents", { code: "57014", message: "statement timeout", methods: ["GET"] });
    documents.useDocumentStore.getState().clear();
    await screen.findByText("Couldn't load documents");
    expect(screen.queryByText("No documents yet")).toBeNull();
    expect(screen.queryByRole("link", { name: "NDA" })).toBeNull();

    // A reload that fails while the rows are still shown says so too.
    standIn.db.failTable("documents", null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByRole("link", { name: "NDA" });
    standIn.db.failTable("documents", { code: "57014", message: "statement timeout", methods: ["GET"] });
    void documents.useDocumentStore.getState().loadDocuments();
    await screen.findByText("Couldn't load documents");
    expect(screen.queryByRole("link", { name: "NDA" })).toBeNull();
  });

  it("opens an uploaded document only when the user is still on the library", async () => {
    await seed([]);
    standIn.scriptFunction("analyze-document", { delayMs: 300, json: {} });
    function Elsewhere() {
      const navigate = useNavigate();
      const location = useLocation();
      return (
        <>
          <button onClick={() => navigate("/tasks")}>Go to tasks</button>
          <output aria-label="path">{location.pathname}</output>
        </>
      );
    }
    render(
      <MemoryRouter initialEntries={["/documents"]}>
        <Elsewhere />
        <Routes>
          <Route path="documents" element={<documents.DocumentsPage />} />
          <Route path="documents/:id" element={<documents.DocumentPage FillSection={() => null} />} />
          <Route path="tasks" element={<p>Tasks page</p>} />
        </Routes>
      </MemoryRouter>,
    );
    await screen.findByText("No documents yet");
    fireEvent.drop(screen.getByTestId("upload-card"), { dataTransfer: { files: [new File([pdfFormFixture("W9", ["name"])], "W9.pdf")] } });
    fireEvent.click(screen.getByRole("button", { name: "Go to tasks" }));
    await waitFor(() => expect(toastTitles().map(([title]) => title)).toEqual(["Document analyzed"]));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.getByLabelText("path").textContent).toBe("/tasks");
  });
});

describe("DocumentPage", () => {
  it("shows a failed analysis with its error, and a scanned PDF as such", async () => {
    await seed([doc("Lease", { state: "failed", last_error: "The model timed out.", pdf_is_scanned: true, size_bytes: 20_992 })]);
    open("/documents/Lease");
    await screen.findByText("Last analysis failed");
    expect(screen.getByText("The model timed out.")).toBeTruthy();
    expect(screen.getByText("Analysis didn't complete. Try Re-analyze.")).toBeTruthy();
    expect(screen.getByText("Scanned")).toBeTruthy();
    expect(screen.getByText(/· 21 KB · 0 fields detected · scanned · OCR'd$/)).toBeTruthy();
    expect(screen.getByText(`No summary yet — run "Re-analyze" to generate one.`)).toBeTruthy();
  });

  it("saves fields without turning a failed document into an analysed one", async () => {
    await seed([doc("Lease", { state: "failed", last_error: "partial", filled_at: null, fields: [{ label: "Tenant" }] })]);
    open("/documents/Lease");
    fireEvent.change(await screen.findByLabelText("Tenant"), { target: { value: "Ada" } });
    expect(screen.getByText("· 1 of 1 filled")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(toastTitles()).toEqual([["Fields saved", "Document state: Failed."]]));
    expect(standIn.db.rows("documents")[0]).toMatchObject({ state: "failed", filled_at: null });
    expect(screen.getByText("Last analysis failed")).toBeTruthy();
  });

  it.each([
    ["with no fields", { state: "analyzed", fields: [] }, ["Fields saved", "Document state: Needs filling."]],
    ["whose fields all have values", { state: "analyzed", fields: [{ label: "Tenant", value: "Ada" }] }, ["All fields saved", "Document is fully filled."]],
  ])("names the state a save wrote, for a document %s", async (_case, overrides, toast) => {
    await seed([doc("Lease", overrides)]);
    open("/documents/Lease");
    await screen.findByText("Lease");
    fireEvent.click(await screen.findByRole("button", { name: "Save" }));
    await waitFor(() => expect(toastTitles()).toEqual([toast]));
  });

  it("says so when the document does not exist", async () => {
    await seed([]);
    open("/documents/nope");
    await screen.findByText("Document not found.");
  });
});
