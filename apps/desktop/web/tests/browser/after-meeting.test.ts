// After the meeting, in Chromium against the stand-in: the detail page of a completed
// meeting with its summary and items, an item accepted into a task and a calendar block,
// the meeting shared and opened by its recipient, then revoked.
import { beforeEach, describe, expect, it } from "vitest";
import { ADA, PASSWORD, acceptedDocuments, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

const BOB = { id: "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d0002", email: "bob@example.com", fullName: "Bob Byte" };
const MEETING_ID = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2dmmm1";
const due = new Date(Date.now() + 2 * 86_400_000);
due.setUTCHours(15, 0, 0, 0);

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    anyTable: true,
    unownedTables: "signed-in",
    users: [...(seed.users ?? []), { id: BOB.id, email: BOB.email, password: PASSWORD, user_metadata: { full_name: BOB.fullName } }],
    tables: {
      legal_acceptances: [...acceptedDocuments(ADA.id), ...acceptedDocuments(BOB.id)],
      profiles: [
        ...(seed.tables?.profiles ?? []),
        { id: BOB.id, email: BOB.email, full_name: BOB.fullName, onboarding_completed_at: "2026-01-05T09:00:00Z" },
      ],
      meetings: [
        {
          id: MEETING_ID, owner_id: ADA.id, title: "Pricing sync", status: "completed", kind: "meeting",
          created_at: "2026-12-14T09:00:00Z", duration_seconds: 1860, participants: [{ name: "Dan Smith", email: "dan@x.io" }], metadata: {},
        },
      ],
      summaries: [
        {
          id: "s1", meeting_id: MEETING_ID, summary_text: "We agreed on a tiered plan and a launch in January.",
          decisions: ["Tiered plan"], open_questions: ["Do we need an annual discount?"], generated_at: "2026-12-14T10:00:00Z",
        },
      ],
      action_items: [
        { id: "i1", meeting_id: MEETING_ID, title: "Send the pricing deck", action_type: "task", priority: "high", proposed_due_at: due.toISOString(), proposed_owner: "Ada", source_quote: "I'll send the deck", state: null, created_at: "2026-12-14T10:00:00Z" },
        { id: "i2", meeting_id: MEETING_ID, title: "Thank Dan for the intro", action_type: "email", recipient_name: "Dan", priority: "low", state: null, created_at: "2026-12-14T10:00:01Z" },
      ],
      transcripts: [
        { id: "t1", meeting_id: MEETING_ID, chunk_index: 0, start_ms: 0, text: "Let's talk pricing.", source: "mic", speaker_label: "You" },
        { id: "t2", meeting_id: MEETING_ID, chunk_index: 1, start_ms: 4000, text: "Tiered, then.", source: "system", speaker_label: "Other" },
      ],
    },
  });
});

describe("after the meeting", () => {
  it("reviews a completed meeting and accepts an item into a task and a calendar block", async () => {
    const owner = await openPage("/sign-in");
    await signIn(owner.page);
    await waitForPath(owner.page, "/");
    await owner.page.goto(owner.page.url().replace(/\/$/, "") + `/meeting/${MEETING_ID}`);
    await owner.page.getByText("We agreed on a tiered plan and a launch in January.").waitFor();
    await owner.page.getByText("Send the pricing deck").waitFor();
    await owner.page.getByText("Email to Dan").waitFor();
    await owner.page.getByText("2 chunks · 5 words · searchable").waitFor();
    await owner.page.screenshot({ path: "/tmp/meeting-detail.png", fullPage: true });

    // A high-priority item with a timed due date: a task and a block at that time.
    await owner.page.getByRole("button", { name: "Accept", exact: true }).click();
    await owner.page.getByText("1 accepted · 1 pending").waitFor();
    await expect.poll(async () => (await standIn.rows("action_items")).find((r) => r.id === "i1")?.state).toBe("accepted");
    const tasks = await standIn.rows("tasks");
    const events = await standIn.rows("calendar_events");
    expect(tasks.map((t) => [t.title, t.source_action_item_id])).toEqual([["Send the pricing deck", "i1"]]);
    expect(events.map((e) => [e.starts_at, e.source_action_item_id])).toEqual([[due.toISOString(), "i1"]]);
    expect((await standIn.rows("action_items")).find((r) => r.id === "i1")?.task_id).toBe(tasks[0].id);

    // The transcript: one line per turn, searched literally.
    await owner.page.getByRole("button", { name: "View transcript" }).click();
    await waitForPath(owner.page, `/meeting/${MEETING_ID}/transcript`);
    await expect.poll(() => owner.page.getByTestId("transcript-line").count()).toBe(2);
    await owner.page.getByPlaceholder("Search within transcript…").fill("pricing.");
    await expect.poll(() => owner.page.getByTestId("transcript-line").count()).toBe(1);
    await owner.page.getByRole("button", { name: "Back" }).click();
    await owner.page.getByText("1 accepted · 1 pending").waitFor();
  });

  it("shares the meeting, opens it as the recipient and revokes it", async () => {
    const owner = await openPage("/sign-in");
    await signIn(owner.page);
    await waitForPath(owner.page, "/");
    await owner.page.goto(owner.page.url().replace(/\/$/, "") + `/meeting/${MEETING_ID}`);
    await owner.page.getByText("Share this meeting").waitFor();

    // Share with Bob: the function answers the share it made.
    const share = {
      id: "share-1", meeting_id: MEETING_ID, owner_id: ADA.id, recipient_email: BOB.email, recipient_user_id: null,
      scope_summary: true, scope_transcript: true, message: "Notes from today", expires_at: null, status: "sent",
      revoked_at: null, first_viewed_at: null, view_count: 0, created_at: new Date().toISOString(),
    };
    await standIn.scriptFunction("share-create", { json: { share, email_sent: true, email_error: null } });
    await standIn.scriptFunction("share-mark-viewed", { json: {} });
    await owner.page.getByRole("button", { name: "Share", exact: true }).first().click();
    await owner.page.getByLabel("Recipients").fill("Bob@Example.com");
    await owner.page.getByLabel("Recipients").press(",");
    await owner.page.getByTestId("share-chip").getByText(BOB.email).waitFor();
    await owner.page.getByRole("button", { name: "Send share" }).click();
    await owner.page.getByText("Share sent").waitFor();
    await owner.page.getByText("Sent · awaiting sign-up").waitFor();
    await standIn.insertRows("meeting_shares", [share]);
    const created = (await standIn.calls()).functions.find((c) => c.name === "share-create");
    expect(created?.body).toMatchObject({ meeting_id: MEETING_ID, recipient_email: BOB.email, scope_summary: true, scope_transcript: true, message: null, expires_at: null });

    // Bob sees it unread in "Shared with me" and opens it.
    const recipient = await openPage("/sign-in");
    await signIn(recipient.page, BOB.email);
    await waitForPath(recipient.page, "/");
    await recipient.page.getByTestId("shared-badge").getByText("1").waitFor();
    await recipient.page.goto(recipient.page.url().replace(/\/$/, "") + "/shared");
    await recipient.page.getByText("1 meeting shared with you · 1 unread.").waitFor();
    await recipient.page.getByTestId("inbox-row").click();
    await waitForPath(recipient.page, "/shared/share-1");
    await recipient.page.getByText("We agreed on a tiered plan and a launch in January.").waitFor();
    await recipient.page.getByText("Read-only · 2 chunks").waitFor();
    await recipient.page.getByText("\"Notes from today\"").waitFor();
    await expect.poll(async () => (await standIn.calls()).functions.filter((c) => c.name === "share-mark-viewed").length).toBe(1);

    // Ada revokes; Bob's link now shows that access was revoked, and records no view.
    await owner.page.getByRole("button", { name: "Revoke", exact: true }).click();
    await owner.page.getByRole("button", { name: "Revoke access" }).click();
    await owner.page.getByText("Access revoked").waitFor();
    expect((await standIn.rows("meeting_shares"))[0]).toMatchObject({ status: "revoked" });
    await recipient.page.reload();
    await recipient.page.getByText('The sender revoked access to "Pricing sync". The contents are no longer available.').waitFor();
    expect((await standIn.calls()).functions.filter((c) => c.name === "share-mark-viewed")).toHaveLength(1);
  });
});
