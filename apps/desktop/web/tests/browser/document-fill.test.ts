// Live field capture in the co-pilot pop-out during a recording: the variables of the
// meeting's documents as one checklist, a tap that finds a value in the conversation, a
// value typed when nothing was found, and a capture another window made showing up live.
import { beforeEach, describe, expect, it } from "vitest";
import { emitToPage, installFakeShell } from "../../test-support/browser";
import { ADA, PASSWORD, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();
const MEETING = "9a1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10";

const document = (id: string, fields: { label: string; audience: string }[], questions: string[] = []) => ({
  id,
  owner_id: ADA.id,
  meeting_id: MEETING,
  name: `Form ${id}`,
  format: "pdf",
  storage_path: `${ADA.id}/${id}.pdf`,
  state: "analyzed",
  usage: "fill",
  fields: fields.map((field) => ({ ...field, type: "text", value: null })),
  questions,
  created_at: "2026-05-01T10:00:00Z",
});

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    anyTable: true,
    primaryKeys: { meeting_field_captures: ["meeting_id", "var_key"] },
    tables: {
      ...seed.tables,
      meetings: [{ id: MEETING, owner_id: ADA.id, title: "Acme sync", status: "recording" }],
      documents: [
        document("d1", [{ label: "Company name", audience: "recipient" }, { label: "Start date", audience: "either" }], ["Who signs?"]),
        document("d2", [{ label: " company  NAME ", audience: "self" }, { label: "Budget", audience: "recipient" }], ["who signs?"]),
      ],
      meeting_field_captures: [],
    },
  });
  await standIn.scriptFunction("extract-field", [
    { json: { found: true, value: "Acme Corp", source_quote: "we're Acme Corp" } },
    { json: { found: false, value: null, source_quote: null } },
  ]);
});

describe("live field capture", () => {
  it("grabs a variable from the conversation, takes a typed one, and shows another window's capture", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page, ADA.email, PASSWORD);
    await waitForPath(page, "/");

    const popout = await page.context().newPage();
    await installFakeShell(popout, { label: "copilot-popout", answers: { current_session_meeting_id: { value: MEETING } } });
    await popout.goto(`${new URL(page.url()).origin}/copilot-popout?meeting_id=${MEETING}`);
    const panel = popout.getByTestId("document-variables");
    await panel.getByText("Document variables").waitFor();
    await panel.getByText("· 3").waitFor();
    expect(await panel.getByText("Who signs?").count()).toBe(1);

    await emitToPage(popout, "transcript_partial", {
      meeting_id: MEETING,
      is_final: false,
      transcript: "so we're Acme Corp and",
      start_ms: 0,
      end_ms: 900,
    });
    await panel.getByRole("button", { name: "Company name" }).click();
    await panel.locator('[data-key="company name"][data-captured="true"]').getByText("Acme Corp").waitFor();
    const grab = (await standIn.calls()).functions.find((call) => call.name === "extract-field");
    expect(grab?.body).toEqual({
      meeting_id: MEETING,
      field: { label: "Company name", description: null, type: "text", audience: "recipient" },
      tail_text: "so we're Acme Corp and",
    });

    // Nothing found: the row opens for typing instead of failing.
    await panel.getByRole("button", { name: "Start date" }).click();
    const input = panel.getByPlaceholder("Start date");
    await input.fill("  June 1  ");
    await input.press("Enter");
    await panel.locator('[data-key="start date"][data-captured="true"]').getByText("June 1").waitFor();

    // A capture stored elsewhere (the main window) arrives over the realtime channel.
    await standIn.insertRows("meeting_field_captures", [
      { meeting_id: MEETING, owner_id: ADA.id, var_key: "budget", label: "Budget", field_type: "text", audience: "recipient", value: "40k", source_quote: null, captured_via: "manual" },
    ]);
    await panel.locator('[data-key="budget"][data-captured="true"]').getByText("40k").waitFor();
    if (process.env.VELMOR_SCREENSHOTS) await popout.screenshot({ path: `${process.env.VELMOR_SCREENSHOTS}/document-variables.png` });

    const rows = await standIn.rows("meeting_field_captures");
    expect(rows.map((row) => [row.var_key, row.value, row.captured_via, row.source_quote])).toEqual([
      ["company name", "Acme Corp", "ai", "we're Acme Corp"],
      ["start date", "June 1", "manual", null],
      ["budget", "40k", "manual", null],
    ]);
  });
});
