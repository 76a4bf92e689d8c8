// The e-mail learning card against the stand-in: what it offers for the connected mailboxes,
// a sync that names the mailbox to reconnect, and a switch that fails keeping its value.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Row } from "../../../../../local-backend/src";
import { useMailStandIn } from "./mailStandIn.testing";

const ADA = { id: "5e1c0000-0000-4000-8000-0000000000a3", email: "ada@example.com", password: "correct horse battery" };
const SLOW = { timeout: 10_000 };

let standIn: BackendStandIn;
let email: typeof import(".");

beforeAll(async () => {
  standIn = await useMailStandIn();
  email = await import(".");
}, 60_000);

afterEach(cleanup);

async function signInWith(tables: Record<string, Row[]>) {
  standIn.reset({ users: [ADA], anyTable: true, tables });
  const { BackendClient } = await import("../../backend/client");
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
}

const GMAIL_READ = { user_id: ADA.id, provider: "google", external_email: "ada@gmail.com", scopes: ["https://www.googleapis.com/auth/gmail.readonly"], connected_at: "2026-12-01T00:00:00Z" };
const OUTLOOK_NO_READ = { user_id: ADA.id, provider: "outlook", external_email: "ada@contoso.com", scopes: ["Mail.Send"], connected_at: "2026-12-02T00:00:00Z" };

describe("email learning panel", () => {
  it("without a mailbox: the switch is off and disabled", async () => {
    await signInWith({});
    render(<email.EmailLearningPanel />);
    await screen.findByText("Connect Gmail or Outlook above to enable email sync.", {}, SLOW);
    expect(screen.getByRole("switch", { name: "Read my email into Velmor" }).hasAttribute("disabled")).toBe(true);
    expect(screen.queryByRole("button", { name: "Sync now" })).toBeNull();
  });

  it("reads the mailboxes again once one is connected on its card, and shows a failed read as such", async () => {
    await signInWith({});
    render(<email.EmailLearningPanel />);
    await screen.findByText("Connect Gmail or Outlook above to enable email sync.", {}, SLOW);

    // Google is connected on its card: the card's action ends, and the panel reads again.
    standIn.db.insert("external_calendar_connections_public", { kind: "service" }, [GMAIL_READ]);
    const { useAccountActionStore } = await import("../integrations");
    act(() => useAccountActionStore.getState().start("google", "connect", async () => {}));
    await vi.waitFor(
      () => expect(screen.getByRole("switch", { name: "Read my email into Velmor" }).hasAttribute("disabled")).toBe(false),
      SLOW,
    );
    expect(screen.queryByText("Connect Gmail or Outlook above to enable email sync.")).toBeNull();

    // A read that fails is no mailbox at all: it says so and reads again on request.
    cleanup();
    standIn.db.failTable("external_calendar_connections_public", { code: "57014", message: "statement timeout", methods: ["GET"] });
    render(<email.EmailLearningPanel />);
    await screen.findByText("Couldn't load email sync", {}, SLOW);
    expect(screen.queryByText("Connect Gmail or Outlook above to enable email sync.")).toBeNull();
    standIn.db.failTable("external_calendar_connections_public", null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await vi.waitFor(
      () => expect(screen.getByRole("switch", { name: "Read my email into Velmor" }).hasAttribute("disabled")).toBe(false),
      SLOW,
    );
  });

  it("syncs, says which mailbox to reconnect, and keeps the switch when saving fails", async () => {
    await signInWith({
      external_calendar_connections_public: [GMAIL_READ, OUTLOOK_NO_READ],
      email_ingest_prefs: [{ user_id: ADA.id, enabled: true, since_days: 30, last_manual_sync_at: null }],
    });
    standIn.scriptFunction("email-ingest", {
      json: { results: [{ provider: "gmail", emails: 3, reason: null }, { provider: "outlook", emails: 0, reason: "needs_reconsent" }] },
    });
    standIn.scriptFunction("email-extract", { json: { skipped: true, emails_processed: 0 } });
    render(<email.EmailLearningPanel />);
    await screen.findByText("Outlook is connected but hasn't granted read access. Reconnect to enable email sync.", {}, SLOW);
    expect(screen.getByRole("button", { name: "Reconnect Outlook" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Sync now" }));
    await screen.findByText("Synced 3 emails into your brain.", {}, SLOW);
    expect(screen.getByText("Reconnect Outlook to grant Velmor read access, then sync again.")).toBeTruthy();

    standIn.db.failTable("email_ingest_prefs", { code: "42501", message: "permission denied", methods: ["POST"] });
    const toggle = screen.getByRole("switch", { name: "Read my email into Velmor" });
    await act(async () => fireEvent.click(toggle));
    await screen.findByText("permission denied", {}, SLOW);
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    expect(standIn.db.rows("email_ingest_prefs")).toMatchObject([{ enabled: true, since_days: 30 }]);
  });
});
