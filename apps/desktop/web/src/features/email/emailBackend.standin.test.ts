// The e-mail calls against the backend stand-in through the real backend client: what a
// send carries, how a provider's failure reads, and the rounds of e-mail learning.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useMailStandIn } from "./mailStandIn.testing";

const ADA = { id: "5e1c0000-0000-4000-8000-0000000000a1", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let backend: typeof import("./emailBackend");
let learning: typeof import("./emailLearning");
let errors: typeof import("../../backend/providerErrors");
let auth: typeof import("../../stores/authStore");

beforeAll(async () => {
  standIn = await useMailStandIn();
  backend = await import("./emailBackend");
  learning = await import("./emailLearning");
  errors = await import("../../backend/providerErrors");
  auth = await import("../../stores/authStore");
}, 60_000);

beforeEach(async () => {
  standIn.reset({ users: [ADA], anyTable: true });
  const { BackendClient } = await import("../../backend/client");
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
});

const bodiesOf = (name: string) => standIn.functions.calls.filter((call) => call.name === name).map((call) => call.body);

describe("sending", () => {
  it("sends one recipient as text, several as a list, and leaves out empty copies and attachments", async () => {
    standIn.scriptFunction("gmail-send", { json: { from: "ada@gmail.com", gmail_message_id: "m1" } });
    standIn.scriptFunction("outlook-send-mail", { json: { from: "ada@contoso.com" } });
    const message = { to: ["dan@x.io"], cc: [], bcc: [], subject: "Recap", body: "Hi", meetingId: "m-1", attachments: [] };
    expect(await backend.sendEmail({ ...message, provider: "google" })).toEqual({ from: "ada@gmail.com", gmail_message_id: "m1" });
    expect(
      await backend.sendEmail({ ...message, provider: "outlook", to: ["dan@x.io", "jo@y.com"], bcc: ["me@z.org"], attachments: [{ document_id: "d1" }] }),
    ).toEqual({ from: "ada@contoso.com" });
    expect(bodiesOf("gmail-send")).toEqual([{ to: "dan@x.io", subject: "Recap", body: "Hi", meeting_id: "m-1" }]);
    expect(bodiesOf("outlook-send-mail")).toEqual([
      { to: ["dan@x.io", "jo@y.com"], bcc: ["me@z.org"], subject: "Recap", body: "Hi", meeting_id: "m-1", attachments: [{ document_id: "d1" }] },
    ]);
  });

  it.each([
    [{ status: 412, text: "" }, true, "Edge Function returned a non-2xx status code"],
    [{ status: 400, json: { error: { code: "precondition_failed", message: "Grant gmail.send" } } }, true, "Grant gmail.send"],
    [{ status: 500, json: { error: { message: "Gmail is down" } } }, false, "Gmail is down"],
    [{ status: 502, json: { error: "plain" } }, false, '{"error":"plain"}'],
    [{ status: 500, text: "upstream timeout" }, false, "upstream timeout"],
  ])("reads the failure %j", async (reply, reconnect, message) => {
    standIn.scriptFunction("gmail-send", reply);
    const failure = await backend
      .sendEmail({ provider: "google", to: ["dan@x.io"], cc: [], bcc: [], subject: "s", body: "b", attachments: [] })
      .catch((error: unknown) => error as Error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure instanceof errors.EdgeNotConnectedError).toBe(reconnect);
    expect((failure as Error).message).toBe(message);
  });

  it("answers no restriction and no suggestions when those calls fail", async () => {
    standIn.scriptFunction("email-send-capabilities", { status: 500, json: { error: { message: "down" } } });
    expect(await backend.fetchSendCapabilities(true)).toEqual({});
    expect(bodiesOf("email-send-capabilities")).toEqual([{ refresh: true }]);
    standIn.scriptProcedure("suggest_recipients", { status: 500, json: { message: "down" } });
    expect(await backend.suggestRecipients("da")).toEqual([]);
    standIn.scriptProcedure("suggest_recipients", { json: [{ email: "dan@x.io", display_name: "Dan", source: "meeting" }] });
    expect(await backend.suggestRecipients("da")).toEqual([{ email: "dan@x.io", displayName: "Dan", source: "meeting" }]);
    expect(standIn.procedures.calls.at(-1)?.body).toEqual({ p_query: "da", p_limit: 8 });
  });
});

describe("e-mail learning", () => {
  it("imports history in at most 8 rounds, and stops early when the mailbox is done", async () => {
    standIn.scriptFunction("email-backfill-sweep", { json: { results: [{ backfillComplete: false, kept: 1, scanned: 50 }] } });
    const progress: string[] = [];
    expect(await learning.importMailHistory((status) => progress.push(status))).toBe(
      'Imported 8 older emails. Click "Import full history" again to keep going.',
    );
    expect(progress[0]).toBe("Importing your history… 1 email so far.");
    expect(progress).toHaveLength(8);

    standIn.reset({ users: [ADA], anyTable: true });
    standIn.scriptFunction("email-backfill-sweep", [
      { json: { results: [{ backfillComplete: false, kept: 30, scanned: 100 }, { backfillComplete: true, kept: 2, scanned: 4 }] } },
      { json: { results: [{ backfillComplete: true, kept: 5, scanned: 10 }, { backfillComplete: true, kept: 0, scanned: 0 }] } },
    ]);
    expect(await learning.importMailHistory(() => {})).toBe("Done — your full mailbox is in your brain (37 imported).");
    expect(bodiesOf("email-backfill-sweep")).toHaveLength(2);

    standIn.scriptFunction("email-backfill-sweep", { status: 500, json: { error: { message: "quota" } } });
    expect(await learning.importMailHistory(() => {})).toBe("quota");
  });

  it("syncs, names the mailboxes to reconnect, and drains extraction at most 3 rounds", async () => {
    standIn.scriptFunction("email-ingest", {
      json: { results: [{ provider: "gmail", emails: 1, reason: null }, { provider: "outlook", emails: 0, reason: "needs_reconsent" }] },
    });
    expect(await learning.syncMailNow()).toEqual({
      status: "Synced 1 email into your brain.",
      reconnect: "Reconnect Outlook to grant Velmor read access, then sync again.",
      synced: true,
    });
    standIn.scriptFunction("email-extract", { json: { skipped: false, emails_processed: 4 } });
    await learning.drainEmailExtraction();
    expect(bodiesOf("email-extract")).toHaveLength(3);
    standIn.scriptFunction("email-ingest", { status: 500, text: "" });
    expect((await learning.syncMailNow()).status).toBe("Edge Function returned a non-2xx status code");
  });

  it("keeps the preferences per user and reads a missing row as off", async () => {
    await vi.waitFor(() => expect(auth.useAuthStore.getState().user?.id).toBe(ADA.id));
    expect(await backend.readEmailIngestPrefs()).toEqual({ enabled: false, since_days: 90, last_manual_sync_at: null });
    await backend.saveEmailIngestPrefs(true);
    await backend.saveEmailIngestPrefs(true, 30);
    expect(standIn.db.rows("email_ingest_prefs")).toMatchObject([{ user_id: ADA.id, enabled: true, since_days: 30 }]);
    expect(await backend.readEmailIngestPrefs()).toMatchObject({ enabled: true, since_days: 30 });
  });
});
