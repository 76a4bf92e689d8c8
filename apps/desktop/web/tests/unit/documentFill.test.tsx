// Form filling against the backend stand-in: one fill per running request, the states a
// hand-saved fill takes, the meeting panel's automatic fills, and the viewer's fallback.
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import type { DocumentFill } from "../../src/features/document-fill";
import { useStandIn } from "./standin";

// Panels read the stand-in over loopback; on a busy machine that takes more than a second.
configure({ asyncUtilTimeout: 8000 });

// pdf.js needs a newer engine than this test's; drawing PDFs is tested in real browsers.
vi.mock("../../src/features/document-fill/PdfPages", () => ({ PdfPages: () => null }));

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const MEETING = "m-1";

let standIn: BackendStandIn;
let backend: typeof import("../../src/backend/client");
let toasts: typeof import("../../src/stores/toastStore");
let fills: typeof import("../../src/features/document-fill");
let viewer: typeof import("../../src/features/document-fill/FillViewerModal");
let meetings: typeof import("../../src/features/meetings");

const field = (label: string, value: string | null = null) => ({ label, type: "text", audience: "recipient", value });

const template = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  owner_id: ADA.id,
  meeting_id: MEETING,
  name: `Template ${id}`,
  format: "pdf",
  storage_path: `${ADA.id}/${id}.pdf`,
  state: "analyzed",
  usage: "fill",
  fields: [field("Company"), field("Start date")],
  questions: [],
  created_at: "2026-05-01T10:00:00Z",
  ...extra,
});

const fillRow = (id: string, templateId: string, extra: Partial<DocumentFill> = {}) => ({
  id,
  template_document_id: templateId,
  meeting_id: MEETING,
  counterparty_name: null,
  counterparty_email: null,
  fields: [field("Company", "Acme"), field("Start date")],
  state: "filled",
  filled_storage_path: `${ADA.id}/${id}.pdf`,
  filled_at: "2026-05-02T10:00:00Z",
  last_error: null,
  created_at: "2026-05-02T10:00:00Z",
  ...extra,
});

function seed(tables: Record<string, unknown[]> = {}, extra: Record<string, unknown> = {}) {
  standIn.reset({
    users: [ADA],
    anyTable: true,
    buckets: { documents: {} },
    tables: { documents: [], document_fills: [], ...tables } as never,
    ...extra,
  });
}

const fillCalls = () => standIn.functions.calls.filter((call) => call.name === "fill-document");

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../src/backend/client");
  toasts = await import("../../src/stores/toastStore");
  fills = await import("../../src/features/document-fill");
  viewer = await import("../../src/features/document-fill/FillViewerModal");
  meetings = await import("../../src/features/meetings");
}, 30_000);

beforeEach(async () => {
  seed();
  toasts.useToastStore.getState().clear();
  await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
});
afterEach(cleanup);
afterAll(() => backend.BackendClient.auth.signOut());

describe("fillDocument", () => {
  it("makes one call for requests alike while the first runs; another counterparty is another fill", async () => {
    standIn.scriptFunction("fill-document", (call) => ({
      delayMs: 150,
      json: { fill: fillRow(`f-${fillCalls().length}`, "t1", { counterparty_email: (call.body as { counterparty_email?: string }).counterparty_email ?? null }) },
    }));
    const first = fills.fillDocument({ templateDocumentId: "t1", meetingId: MEETING, counterpartyEmail: "Bo@Example.com" });
    const second = fills.fillDocument({ templateDocumentId: "t1", meetingId: MEETING, counterpartyEmail: " bo@example.COM " });
    const other = fills.fillDocument({ templateDocumentId: "t1", meetingId: MEETING, counterpartyEmail: "cy@example.com" });
    const [a, b, c] = await Promise.all([first, second, other]);
    expect(a).toBe(b);
    expect(c.id).not.toBe(a.id);
    expect(fillCalls().map((call) => call.body)).toEqual([
      { template_document_id: "t1", meeting_id: MEETING, counterparty_email: "Bo@Example.com" },
      { template_document_id: "t1", meeting_id: MEETING, counterparty_email: "cy@example.com" },
    ]);
  });

  it.each([
    [{ status: 500, json: { error: { message: "Template has no fields" } } }, "Fill failed: Template has no fields"],
    [{ json: {} }, "Fill failed: no row returned"],
  ])("fails with the function's reason (%j)", async (answer, text) => {
    standIn.scriptFunction("fill-document", answer);
    await expect(fills.fillDocument({ templateDocumentId: "t9", meetingId: MEETING })).rejects.toThrow(text);
  });
});

describe("saveFillFields", () => {
  it("marks the fill filled once the last field has a value, filling while one is empty", async () => {
    seed({ document_fills: [fillRow("f1", "t1", { state: "filling", filled_at: null })] });
    const partial = await fills.saveFillFields("f1", [field("Company", "Acme"), field("Start date", "  ")] as never);
    expect([partial.state, partial.filled_at]).toEqual(["filling", null]);
    const complete = await fills.saveFillFields("f1", [field("Company", "Acme"), field("Start date", "May 1")] as never);
    expect(complete.state).toBe("filled");
    expect(complete.filled_at).toEqual(expect.any(String));
    expect(complete.fields[1]).toMatchObject({ label: "Start date", value: "May 1", audience: "recipient" });
  });
});

describe("MeetingDocumentsPanel", () => {
  const panel = (summaryReady: boolean) => (
    <MemoryRouter>
      <fills.MeetingDocumentsPanel meetingId={MEETING} summaryReady={summaryReady} />
    </MemoryRouter>
  );

  it("fills an attached template once the summary exists, once, and never one already filled", async () => {
    seed({ documents: [template("t1"), template("t2"), template("ctx", { usage: "context" })], document_fills: [fillRow("old", "t2")] });
    standIn.scriptFunction("fill-document", { delayMs: 100, json: { fill: fillRow("new", "t1", { state: "filled" }) } });
    const view = render(panel(false));
    await screen.findByText("Template t1");
    expect(screen.getByText("Velmor fills this once the summary is ready.")).toBeTruthy();
    expect(screen.getByText("Attached as background context — Velmor reads it but won't fill it.")).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(fillCalls()).toHaveLength(0);

    view.rerender(panel(true));
    await screen.findByText("Filling from the transcript…");
    await waitFor(() => expect(screen.queryByText("Filling from the transcript…")).toBeNull());
    view.rerender(panel(true));
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(fillCalls().map((call) => call.body)).toEqual([{ template_document_id: "t1", meeting_id: MEETING }]);
    expect(screen.getAllByText("1 / 2 filled")).toHaveLength(2);
  });

  it("starts no fill when the meeting's fills could not be read", async () => {
    seed(
      { documents: [template("t1")], document_fills: [fillRow("exists", "t1")] },
      { tableFailures: { document_fills: { code: "42501", message: "permission denied for table document_fills", methods: ["GET"] } } },
    );
    standIn.scriptFunction("fill-document", { json: { fill: fillRow("dup", "t1") } });
    render(panel(true));
    await screen.findByText("Template t1");
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(fillCalls()).toHaveLength(0);
    // The panel says what it does not know instead of promising a fill.
    expect(screen.getByText("Couldn't read this meeting's fills.")).toBeTruthy();
    expect(screen.queryByText("Velmor fills this once the summary is ready.")).toBeNull();

    standIn.db.failTable("document_fills", null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByText("1 / 2 filled");
    expect(screen.queryByText("Couldn't read this meeting's fills.")).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(fillCalls()).toHaveLength(0);
  });

  it("completes a field by hand, keeps the rendered file, and rolls back a failed save", async () => {
    seed({ documents: [template("t1")], document_fills: [fillRow("f1", "t1")] });
    render(panel(true));
    fireEvent.click(await screen.findByRole("button", { name: "Start date" }));
    const input = screen.getByPlaceholderText("Start date");
    fireEvent.change(input, { target: { value: " May 1 " } });
    fireEvent.keyDown(input, { key: "Enter" });
    await screen.findByText("2 / 2 filled");
    await waitFor(() => expect(standIn.db.rows("document_fills")[0]).toMatchObject({ state: "filled", filled_storage_path: `${ADA.id}/f1.pdf` }));
    expect((standIn.db.rows("document_fills")[0].fields as { value: string }[])[1].value).toBe("May 1");

    seed({ documents: [template("t1")], document_fills: [fillRow("f1", "t1")] }, {
      tableFailures: { document_fills: { code: "42501", message: "permission denied", methods: ["PATCH"] } },
    });
    cleanup();
    render(panel(true));
    fireEvent.click(await screen.findByRole("button", { name: "Start date" }));
    fireEvent.change(screen.getByPlaceholderText("Start date"), { target: { value: "June" } });
    fireEvent.blur(screen.getByPlaceholderText("Start date"));
    await waitFor(() => expect(toasts.useToastStore.getState().toasts).toMatchObject([{ variant: "error", title: "Couldn't save" }]));
    await screen.findByText("1 / 2 filled");
  });
});

describe("MeetingFillSection", () => {
  it("fills for the chosen meeting's other party, lists the fill first, and deletes a fill with its file", async () => {
    seed({
      documents: [template("t1", { meeting_id: null })],
      document_fills: [fillRow("old", "t1", { state: "failed", filled_storage_path: null, last_error: "Renderer crashed" })],
    });
    // The new seed forgot the session; the file store only serves signed-in users.
    await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    standIn.storage.put("documents", `${ADA.id}/new.pdf`, Buffer.from("%PDF"), "application/pdf", true);
    const made = fillRow("new", "t1", { counterparty_name: "Bo Lind", counterparty_email: "bo@acme.test" });
    standIn.scriptFunction("fill-document", () => {
      standIn.db.insert("document_fills", { kind: "service" }, [made]);
      return { json: { fill: made } };
    });
    meetings.useMeetingStore.setState({
      meetings: [
        { id: MEETING, owner_id: ADA.id, title: "Lease review", kind: "meeting", status: "completed", created_at: "2026-05-01T09:00:00Z",
          participants: [{ name: "Ada", email: "ada@example.com", external: false }, { name: "Bo Lind", email: "bo@acme.test" }] } as never,
        { id: "m-live", owner_id: ADA.id, title: "Still going", kind: "meeting", status: "recording" } as never,
      ],
    });
    const runs: string[] = [];
    render(
      <fills.MeetingFillSection
        document={template("t1") as never}
        runningAction={null}
        runFill={async (work) => {
          runs.push("fill");
          await work();
        }}
        takeDocument={() => {}}
      />,
    );
    const failed = await screen.findByText("Renderer crashed");
    const failedRow = failed.closest("li") as HTMLElement;
    expect([...failedRow.querySelectorAll("button")].filter((b) => b.disabled).map((b) => b.textContent)).toEqual([" View", " Download"]);
    expect(screen.queryByRole("option", { name: /Still going/ })).toBeNull();

    fireEvent.change(screen.getByLabelText("Meeting"), { target: { value: MEETING } });
    expect((screen.getByLabelText("Counterparty name") as HTMLInputElement).value).toBe("Bo Lind");
    fireEvent.change(screen.getByLabelText("Counterparty email"), { target: { value: "  bo@acme.test " } });
    fireEvent.click(screen.getByRole("button", { name: "Generate fill" }));
    await screen.findByText("Bo Lind · bo@acme.test");
    expect(runs).toEqual(["fill"]);
    expect(fillCalls().map((call) => call.body)).toEqual([
      { template_document_id: "t1", meeting_id: MEETING, counterparty_name: "Bo Lind", counterparty_email: "bo@acme.test" },
    ]);
    expect(toasts.useToastStore.getState().toasts).toMatchObject([
      { variant: "success", title: "Generated fill · 1 field filled", description: "Download below or fill again for a different meeting." },
    ]);
    expect(screen.getAllByTestId("filled-instance").map((row) => row.dataset.fillId)).toEqual(["new", "old"]);

    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    fireEvent.click(within(screen.getAllByTestId("filled-instance")[0]).getByRole("button", { name: "Delete fill" }));
    await waitFor(() => expect(toasts.useToastStore.getState().toasts.at(-1)).toMatchObject({ variant: "success", title: "Fill deleted" }));
    expect(screen.getAllByTestId("filled-instance").map((row) => row.dataset.fillId)).toEqual(["old"]);
    expect(confirm).toHaveBeenCalledWith("Delete this fill? The PDF will be removed too.");
    expect(standIn.db.rows("document_fills").map((row) => row.id)).toEqual(["old"]);
    expect(Object.keys(standIn.storage.objects("documents"))).toEqual([]);
    confirm.mockRestore();
  });
});

describe("saveFillFile in the desktop app", () => {
  const PDF = Buffer.from("%PDF-1.4 tiny");
  let calls: { command: string; args: Record<string, unknown> }[];
  let dialogAnswer: string | null;

  beforeEach(() => {
    calls = [];
    window.__VELMOR_INTERNALS__ = {
      label: "main",
      async invoke(command: string, args?: Record<string, unknown>) {
        calls.push({ command, args: args ?? {} });
        return command === "plugin:dialog|save" ? dialogAnswer : null;
      },
      listen: () => () => {},
      async emit() {},
    } as never;
  });
  afterEach(() => {
    delete (window as { __VELMOR_INTERNALS__?: unknown }).__VELMOR_INTERNALS__;
  });

  it("offers a Word file as Word and writes the fetched bytes only to the path the dialog answered", async () => {
    standIn.storage.put("documents", "u/f1.docx", PDF, "application/octet-stream", true);
    dialogAnswer = "/home/ada/Lease signed.docx";
    const path = await fills.saveFillFile({ filled_storage_path: "u/f1.docx" }, "Lease — Bo 2026-01-01.pdf");
    expect(path).toBe("/home/ada/Lease signed.docx");
    expect(calls.map((call) => call.command)).toEqual(["plugin:dialog|save", "plugin:fs|write_file"]);
    expect(calls[0].args.options).toEqual({
      defaultPath: "Lease — Bo 2026-01-01.docx",
      filters: [{ name: "Word Document", extensions: ["docx"] }],
    });
    expect(calls[1].args.path).toBe("/home/ada/Lease signed.docx");
    expect(Buffer.from(calls[1].args.data as number[])).toEqual(PDF);
  });

  it("writes nothing when the dialog is cancelled, and says so when the file cannot be fetched", async () => {
    dialogAnswer = null;
    await expect(fills.saveFillFile({ filled_storage_path: "u/gone.pdf" }, "Lease.pdf")).resolves.toBeNull();
    expect(calls.map((call) => call.command)).toEqual(["plugin:dialog|save"]);
    dialogAnswer = "/home/ada/Lease.pdf";
    await expect(fills.saveFillFile({ filled_storage_path: "u/gone.pdf" }, "Lease.pdf")).rejects.toThrow("Couldn't fetch file (HTTP 400)");
    expect(calls.map((call) => call.command)).toEqual(["plugin:dialog|save", "plugin:dialog|save"]);
    await expect(fills.saveFillFile({ filled_storage_path: null }, "Lease.pdf")).rejects.toThrow("This fill has no rendered PDF yet.");
  });
});

describe("FillViewerModal", () => {
  const open = (fill: DocumentFill) =>
    render(<viewer.default fill={fill} templateName="Lease" open onOpenChange={() => {}} />);
  const normalised = (row: ReturnType<typeof fillRow>) => ({ ...row, fields: row.fields.map((f) => ({ ...f, description: null })) }) as never;

  it.each([
    ["a Word fill", { filled_storage_path: "u/f.docx" }, "word", "Word (.docx) forms can't preview inline"],
    ["a failed fill", { state: "failed" }, "no-file", "No rendered file yet — re-run the fill."],
    ["a fill without a file", { filled_storage_path: null }, "no-file", "No rendered file yet — re-run the fill."],
  ])("shows what was filled for %s", async (_name, extra, reason, text) => {
    open(normalised(fillRow("f1", "t1", { counterparty_name: "Bo", ...extra } as Partial<DocumentFill>)));
    expect(screen.getByText("Lease — Bo")).toBeTruthy();
    expect(screen.getByText("Filled form · 1/2 fields")).toBeTruthy();
    await waitFor(() => expect(screen.getByTestId("fill-field-list").dataset.reason).toBe(reason));
    expect(screen.getByText(new RegExp(text.replace(/[.()]/g, "\\$&")))).toBeTruthy();
    expect(screen.getByText("Acme")).toBeTruthy();
    expect(screen.getByText("—")).toBeTruthy();
  });

  it("falls back to the field list when the file cannot be linked", async () => {
    await backend.BackendClient.auth.signOut();
    open(normalised(fillRow("f1", "t1")));
    await waitFor(() => expect(screen.getByTestId("fill-field-list").dataset.reason).toBe("render"));
    expect(screen.getByText(/Couldn't render the PDF here/)).toBeTruthy();
  });
});
