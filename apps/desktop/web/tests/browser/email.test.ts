// The follow-up e-mail in Chromium against the stand-in: from a meeting's review page, with
// a stored document and a file from the computer attached and the user's signature under
// the text, sent from the connected Gmail account; the stand-in's outbox shows what went.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeEach, describe, expect, it } from "vitest";
import { shellCalls } from "../../test-support/browser";
import { ADA, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

const MEETING_ID = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2de001";
const DOCUMENT = { id: "7d1c7a52-1b8c-4a57-9a39-7b0d3a2dd001", path: `${ADA.id}/7d1c7a52-1b8c-4a57-9a39-7b0d3a2dd001.pdf` };
const SIGNATURE = "Ada Lovelace\nHead of Engineering";
const LIMIT = 25 * 1024 * 1024;
const files = mkdtempSync(join(tmpdir(), "velmor-attach-"));
afterAll(() => rmSync(files, { recursive: true, force: true }));

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    anyTable: true,
    unownedTables: "signed-in",
    buckets: { documents: {} },
    tables: {
      profiles: [{ ...seed.tables!.profiles[0], email_signature: SIGNATURE }],
      legal_acceptances: seed.tables!.legal_acceptances,
      meetings: [
        { id: MEETING_ID, owner_id: ADA.id, title: "Pricing sync", status: "completed", kind: "meeting", created_at: "2026-12-14T09:00:00Z", duration_seconds: 1800, participants: [], metadata: {} },
      ],
      summaries: [
        { id: "s1", meeting_id: MEETING_ID, summary_text: "We agreed on a tiered plan.", decisions: ["Tiered plan"], open_questions: [], generated_at: "2026-12-14T10:00:00Z" },
      ],
      documents: [
        { id: DOCUMENT.id, owner_id: ADA.id, name: "Pricing deck", format: "pdf", storage_path: DOCUMENT.path, state: "analyzed", meeting_id: MEETING_ID, created_at: "2026-12-14T09:30:00Z" },
      ],
      external_calendar_connections_public: [
        { user_id: ADA.id, provider: "google", external_email: "ada@gmail.com", scopes: ["https://www.googleapis.com/auth/gmail.send"], connected_at: "2026-12-01T00:00:00Z" },
      ],
    },
  });
  await standIn.putObject("documents", DOCUMENT.path, "%PDF-1.4 pricing", "application/pdf");
});

describe("follow-up e-mail", () => {
  it("sends a meeting's recap with a document, a 25 MiB file and the signature", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.goto(page.url().replace(/\/$/, "") + `/meeting/${MEETING_ID}`);
    await page.getByRole("button", { name: "Send follow-up email" }).click();

    const composer = page.getByRole("dialog", { name: "Send follow-up email" });
    await composer.getByText("Sending from ada@gmail.com (Google)").waitFor();
    const body = await composer.getByLabel("Body").inputValue();
    expect(body.endsWith(`\n\n${SIGNATURE}`)).toBe(true);
    expect(await composer.getByLabel("Subject").inputValue()).toBe("Recap: Pricing sync");

    await composer.getByLabel("To").fill("dan@x.io");
    await composer.getByLabel("To").press(";");
    await composer.getByRole("button", { name: "Remove dan@x.io" }).waitFor();
    await composer.getByRole("button", { name: "From Velmor" }).click();
    await composer.getByRole("button", { name: /Pricing deck\s*this meeting/ }).click();

    // Files from the computer: one byte over the limit is refused, the limit itself goes.
    const chooseFile = async (name: string, size: number) => {
      const chooser = page.waitForEvent("filechooser");
      await composer.getByRole("button", { name: "Attach file" }).click();
      const path = join(files, name);
      writeFileSync(path, Buffer.alloc(size, 7));
      await (await chooser).setFiles(path);
    };
    await chooseFile("too-big.bin", LIMIT + 1);
    await page.getByText("File is too large (25.0MB). Max: 25.0MB.").waitFor();
    await chooseFile("recording.zip", LIMIT);
    await composer.getByText("recording.zip").waitFor();
    await page.setViewportSize({ width: 1280, height: 1100 });
    await page.screenshot({ path: "/tmp/email-composer.png" });

    await composer.getByRole("button", { name: "Send email" }).click();
    await page.getByText("Sent from ada@gmail.com · 1 recipient").waitFor({ timeout: 30_000 });
    await composer.waitFor({ state: "detached" });

    const [sent, ...more] = await standIn.outbox();
    expect(more).toEqual([]);
    expect(sent).toMatchObject({
      provider: "google",
      from: "ada@gmail.com",
      to: ["dan@x.io"],
      subject: "Recap: Pricing sync",
      meeting_id: MEETING_ID,
      attachments: [
        { name: "Pricing deck", document_id: DOCUMENT.id, mime_type: "application/pdf", size: 16 },
        { name: "recording.zip", mime_type: "application/zip", size: LIMIT },
      ],
    });
    expect(sent.body).toBe(body.trim());
    expect(sent.body).toContain("We agreed on a tiered plan.");
  });

  it("in the desktop app, refuses a picked file of gigabytes by the size the shell reports, without reading it", async () => {
    const picked = "/home/ada/Videos/all-hands.mkv";
    const { page } = await openPage("/sign-in", {
      label: "main",
      answers: {
        "plugin:deep-link|get_current": { value: [] },
        "plugin:app|version": { value: "0.3.36" },
        "plugin:dialog|open": { value: picked },
        "plugin:fs|stat": { value: { isDirectory: false, isFile: true, isSymlink: false, size: 6 * 1024 ** 3, mtime: 1_765_000_000_000 } },
      },
    });
    await signIn(page);
    await waitForPath(page, "/");
    await page.goto(page.url().replace(/\/$/, "") + `/meeting/${MEETING_ID}`);
    await page.getByRole("button", { name: "Send follow-up email" }).click();
    const composer = page.getByRole("dialog", { name: "Send follow-up email" });
    await composer.getByRole("button", { name: "Attach file" }).click();
    await page.getByText("File is too large (6144.0MB). Max: 25.0MB.").waitFor();
    const fileCalls = (await shellCalls(page)).filter((call) => call.command.startsWith("plugin:fs|") || call.command.startsWith("plugin:dialog|"));
    expect(fileCalls.map((call) => [call.command, call.args])).toEqual([
      ["plugin:dialog|open", { options: { multiple: false, directory: false } }],
      ["plugin:fs|stat", { path: picked }],
    ]);
  });
});
