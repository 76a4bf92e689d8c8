// The document library in a real browser against the stand-in, whose own analysis function
// reads the uploaded PDF's form fields: upload, see the analysis, complete a field and save.
import { beforeEach, describe, expect, it } from "vitest";
import { pdfFormFixture } from "../../test-support/pdfFixture";
import { accountSeed, ADA, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn, interfaceUrl } = useBrowser();

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    anyTable: true,
    ownerColumns: { ...seed.ownerColumns, documents: "owner_id" },
    defaults: { "*": { created_at: "$now" } },
    buckets: { documents: {} },
    builtinFunctions: ["analyze-document"],
    tables: {
      ...seed.tables,
      documents: [
        {
          id: "doc-context",
          owner_id: ADA.id,
          name: "Company overview",
          format: "pdf",
          storage_path: `${ADA.id}/doc-context.pdf`,
          size_bytes: 52_000,
          state: "analyzed",
          usage: "context",
          summary_text: "Who we are and what we sell.",
          fields: [],
          questions: [],
          created_at: "2026-01-10T09:00:00.000Z",
        },
      ],
    },
  });
});

describe("documents", () => {
  it("uploads a PDF form, shows its analysis, and saves a completed field", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.goto(`${interfaceUrl}/documents`);
    await page.getByRole("link", { name: "Company overview" }).waitFor();
    await page.screenshot({ path: "/tmp/documents-library.png" });

    const pdf = Buffer.from(pdfFormFixture("Consulting agreement", ["full_name", "client_email", "start_date"]));
    await page.getByTestId("document-file-input").setInputFiles({ name: "Consulting agreement.pdf", mimeType: "application/pdf", buffer: pdf });

    await page.getByText("Consulting agreement · 3 fields detected").waitFor();
    await page.getByRole("heading", { name: "Consulting agreement" }).waitFor();
    const id = new URL(page.url()).pathname.split("/").pop()!;
    expect(page.url()).toBe(`${interfaceUrl}/documents/${id}`);
    await page.getByText("Consulting agreement: a PDF with 3 fillable fields (Full name, Client email, Start date).").waitFor();
    await page.getByText("What is the recipient's client email?").waitFor();
    await page.getByText("· 0 of 3 filled").waitFor();
    await page.screenshot({ path: "/tmp/document-page.png" });

    await page.getByLabel("Full name").fill("Ada Lovelace");
    await page.getByLabel("Client email").fill("buyer@example.com");
    await page.getByText("· 2 of 3 filled").waitFor();
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("1 still need a value.").waitFor();

    const [row] = (await standIn.rows("documents")).filter((document) => document.id === id);
    expect(row).toMatchObject({ state: "analyzed", filled_at: null, storage_path: `${ADA.id}/${id}.pdf` });
    expect((row.fields as { label: string; value: string | null }[]).map((field) => [field.label, field.value])).toEqual([
      ["Full name", "Ada Lovelace"],
      ["Client email", "buyer@example.com"],
      ["Start date", null],
    ]);

    await page.getByRole("button", { name: "Back", exact: true }).click();
    await waitForPath(page, "/documents");
    await page.getByRole("link", { name: "Consulting agreement" }).getByText("3 fields").waitFor();
  });
});
