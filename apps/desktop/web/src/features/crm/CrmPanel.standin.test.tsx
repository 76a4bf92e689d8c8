// The CRM panel against the stand-in: a confirm or an undo that the CRM carried out is
// reported as done even when the writes cannot be read again afterwards; that read's
// failure shows in the panel, with a retry.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0d4", email: "ada@example.com", password: "correct horse battery" };
const MEETING_ID = "0b7f4a4e-9a77-4a0f-8d5e-0000000000e4";
const NOW = new Date("2026-12-16T10:01:00Z");
const WRITE = {
  id: "w1",
  source_meeting_id: MEETING_ID,
  connector_id: "hubspot",
  intent_kind: "log_activity",
  status: "applied",
  external_url: null,
  reversible: true,
  undo_expires_at: "2026-12-16T10:05:00Z",
  created_at: "2026-12-16T10:00:00Z",
};

let standIn: BackendStandIn;
let backend: typeof import("../../backend/client");
let crm: typeof import(".");
let toasts: typeof import("../../stores/toastStore");

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../backend/client");
  crm = await import(".");
  toasts = await import("../../stores/toastStore");
});

beforeEach(() => toasts.useToastStore.getState().clear());
afterEach(cleanup);

const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => `${toast.variant}:${toast.title}`);

describe("the CRM panel after a write", () => {
  it.each([
    { action: "Confirm & update CRM", writes: [], done: "success:CRM updated", failed: "error:Couldn't update CRM" },
    { action: "Undo", writes: [WRITE], done: "success:Undone", failed: "error:Couldn't undo" },
  ])("reports $action as done when the writes cannot be read again", async ({ action, writes, done, failed }) => {
    standIn.reset({
      anyTable: true,
      users: [ADA],
      tables: { integration_connections_public: [{ id: "c1", user_id: ADA.id, connector_id: "hubspot" }], integration_writes_public: writes },
    });
    standIn.scriptFunction("apply-meeting-actions", (call) =>
      (call.body as { mode?: string }).mode === "propose"
        ? { json: { already_applied: false, proposed: [{ description: "Log the call with Dan" }], intents: [{ kind: "log_activity" }] } }
        : { json: { results: [{ status: "applied" }] } },
    );
    standIn.scriptFunction("undo-integration-write", { json: {} });
    await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    render(<crm.CrmPanel meetingId={MEETING_ID} ready connect={async () => {}} now={() => NOW} />);

    const button = await screen.findByRole("button", { name: action }, { timeout: 10_000 });
    standIn.db.failTable("integration_writes_public", { status: 500, code: "XX000", message: "the database is down", methods: ["GET"] });
    await act(async () => fireEvent.click(button));

    await waitFor(() => expect(toastTitles()).toContain(done));
    expect(toastTitles()).not.toContain(failed);
    await screen.findByText("Couldn't load CRM updates");
    expect(screen.getByText(/Couldn't load this meeting's CRM updates: the database is down/)).toBeTruthy();

    standIn.db.failTable("integration_writes_public", null);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(screen.queryByText("Couldn't load CRM updates")).toBeNull());
  });
});
