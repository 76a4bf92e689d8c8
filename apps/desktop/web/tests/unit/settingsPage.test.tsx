// The settings page's working parts: the logic as tables, and the cards that write, against
// the backend stand-in through the real backend client.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "Ada@Example.com", password: "correct horse battery" };
const service = { kind: "service" } as const;

let standIn: BackendStandIn;
let backend: typeof import("../../src/backend/client");
let toasts: typeof import("../../src/stores/toastStore");
let auth: typeof import("../../src/stores/authStore");
let logic: typeof import("../../src/features/settings/settingsLogic");
let page: typeof import("../../src/features/settings/SettingsPage");
let api: typeof import("../../src/features/settings/ApiSettingsPreview");

const toastList = () => toasts.useToastStore.getState().toasts.map((t) => [t.variant, t.title, t.description]);

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../src/backend/client");
  toasts = await import("../../src/stores/toastStore");
  auth = await import("../../src/stores/authStore");
  logic = await import("../../src/features/settings/settingsLogic");
  page = await import("../../src/features/settings/SettingsPage");
  api = await import("../../src/features/settings/ApiSettingsPreview");
  // Loading the page modules beside a stand-in takes a while on a busy machine.
}, 30_000);

beforeEach(async () => {
  localStorage.clear();
  toasts.useToastStore.getState().clear();
  standIn.reset({
    tables: {
      profiles: [{ id: ADA.id, email: ADA.email, full_name: "Ada Lovelace", privacy_mode: false, email_signature: "Ada" }],
      // The two-step card reads the phone factor; a missing table would be a failed read.
      mfa_phone_factors: [],
    },
    ownerColumns: { profiles: "id", mfa_phone_factors: "user_id" },
    users: [ADA],
  });
  const { data } = await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  auth.useAuthStore.setState({ user: data.user });
  await auth.useAuthStore.getState().refreshProfile();
});
afterEach(cleanup);
afterAll(() => backend.BackendClient.auth.signOut());

function renderTab(tab: string) {
  render(
    <MemoryRouter>
      <page.SettingsPage
        slots={{
          ProfileContextCard: () => null,
          IntegrationsList: () => null,
          DigestPreferencesCard: () => null,
          gmailSignature: { connection: async () => ({ connected: false, canImport: false }), fetchSignature: async () => "", isNotConnected: () => false },
          startTour: () => {},
        }}
      />
    </MemoryRouter>,
  );
  const trigger = screen.getByRole("tab", { name: tab });
  fireEvent.mouseDown(trigger);
  fireEvent.click(trigger);
}

describe("settings logic", () => {
  it("keeps echo cancellation on unless stored as false", () => {
    expect(logic.isEchoCancellationEnabled()).toBe(true);
    logic.setEchoCancellationEnabled(false);
    expect(localStorage.getItem("velmor.aec_enabled")).toBe("false");
    expect(logic.isEchoCancellationEnabled()).toBe(false);
    localStorage.setItem("velmor.aec_enabled", "maybe");
    expect(logic.isEchoCancellationEnabled()).toBe(true);
  });

  it("names the export by the UTC date", () => {
    expect(logic.exportFileName(new Date("2026-01-05T23:30:00Z"))).toBe("velmor-export-2026-01-05.json");
    expect(logic.exportFileName(new Date("2026-01-05T00:10:00+02:00"))).toBe("velmor-export-2026-01-04.json");
  });

  it.each([
    ["  Ada@Example.COM ", { confirm_email: "ada@example.com" }],
    ["", null],
    ["   ", null],
    [null, null],
  ])("confirms a deletion of %j with %j", (email, payload) => {
    expect(logic.deleteAccountPayload(email)).toEqual(payload);
  });

  it("allows removing a two-step method only while another remains", () => {
    expect([0, 1, 2].map(logic.canRemoveTwoStepMethod)).toEqual([false, false, true]);
  });

  it("adds up the catch-up replies and stops when nothing more is left, or after 50 calls", async () => {
    const replies = [
      { meetings_processed: 2, embeddings_inserted: 30, vendor_cost_usd: 0.01, has_more: true },
      { meetings_processed: 1, embeddings_inserted: 12, vendor_cost_usd: 0.02, has_more: false },
    ];
    let calls = 0;
    const totals = await logic.runSearchIndexCatchUp(async () => replies[calls++]);
    expect(calls).toBe(2);
    expect(totals).toMatchObject({ meetings: 3, chunks: 42, alreadyComplete: false });

    const nothing = await logic.runSearchIndexCatchUp(async () => ({ meetings_processed: 0, has_more: false }));
    expect(nothing.alreadyComplete).toBe(true);

    calls = 0;
    const endless = await logic.runSearchIndexCatchUp(async () => {
      calls++;
      return { meetings_processed: 1, embeddings_inserted: 1, has_more: true };
    });
    expect(calls).toBe(50);
    expect(endless.meetings).toBe(50);
    await expect(logic.runSearchIndexCatchUp(async () => null)).rejects.toThrow("Unknown error");
  });

  it("makes preview keys of the documented form", () => {
    const key = logic.generateApiKey();
    expect(key).toMatch(/^VELMOR_SK_[0-9A-Z]{10}_[0-9A-Z]{4}$/);
    expect(logic.apiKeyPreview(key)).toBe(`${key.slice(0, 17)}…${key.slice(-4)}`);
    expect(api.canGenerateKey("   ", ["meetings:read"], true)).toBe(false);
    expect(api.canGenerateKey("CI", [], true)).toBe(false);
    expect(api.canGenerateKey("CI", ["meetings:read"], false)).toBe(false);
    expect(api.canGenerateKey("CI", ["meetings:read"], true)).toBe(true);
  });
});

describe("the cards that write", () => {
  it("stores a signature of only spaces as nothing", async () => {
    renderTab("Profile");
    const area = await screen.findByDisplayValue("Ada");
    fireEvent.change(area, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Save signature" }));
    await waitFor(() => expect(toastList()).toEqual([["success", "Signature cleared", undefined]]));
    expect(standIn.db.select("profiles", service, () => true)[0].email_signature).toBeNull();
  });

  it("switches privacy mode, and switches back when the write is refused", async () => {
    renderTab("Privacy & security");
    const toggle = screen.getByRole("switch", { name: "Zero third-party training" });
    fireEvent.click(toggle);
    await waitFor(() => expect(toastList()).toEqual([["success", "Zero third-party training is on", undefined]]));
    expect(standIn.db.select("profiles", service, () => true)[0].privacy_mode).toBe(true);
    expect(toggle.getAttribute("aria-checked")).toBe("true");

    standIn.db.failTable("profiles", { code: "42501", message: "permission denied", methods: ["PATCH"] });
    fireEvent.click(toggle);
    await waitFor(() => expect(toastList()[1]).toEqual(["error", "Couldn't update privacy setting", "permission denied"]));
    expect(toggle.getAttribute("aria-checked")).toBe("true");
  });

  it("does not call crash reports anonymous, and stores the switch", () => {
    renderTab("Privacy & security");
    expect(document.body.textContent).not.toMatch(/anonymous/i);
    fireEvent.click(screen.getByRole("switch", { name: "Send crash reports" }));
    expect(localStorage.getItem("velmor:crashReports")).toBe("off");
  });

  it("sends the delete request with the address lower-cased, or asks for it when unknown", async () => {
    standIn.scriptFunction("delete-account", { status: 500, json: { error: { message: "try later" } } });
    renderTab("Privacy & security");
    fireEvent.click(screen.getByRole("button", { name: "Delete account" }));
    fireEvent.change(screen.getByPlaceholderText("DELETE"), { target: { value: "DELETE" } });
    fireEvent.click(screen.getByRole("button", { name: "Delete forever" }));
    await waitFor(() => expect(toastList()[0].slice(0, 2)).toEqual(["error", "Delete failed"]));
    expect(standIn.functions.calls.at(-1)?.body).toEqual({ confirm_email: "ada@example.com" });
    cleanup();

    auth.useAuthStore.setState({ profile: null });
    renderTab("Privacy & security");
    const deleteButton = screen.getByRole("button", { name: "Delete account" });
    expect(deleteButton.hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByLabelText(/Your account's e-mail/), { target: { value: " ADA@example.com " } });
    expect(deleteButton.hasAttribute("disabled")).toBe(false);
  });

  it("the API key dialog promises no working key and keeps Generate off for a blank label", () => {
    renderTab("API");
    fireEvent.click(screen.getByRole("button", { name: "Generate key" }));
    expect(document.body.textContent).not.toContain("We store only a hash");
    fireEvent.change(screen.getByLabelText("Label"), { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "meetings:read" }));
    fireEvent.click(screen.getByRole("checkbox"));
    expect(screen.getByRole("button", { name: "Generate" }).hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByLabelText("Label"), { target: { value: "Sync" } });
    fireEvent.click(screen.getByRole("button", { name: "Generate" }));
    expect(screen.getByText("Your new API key")).toBeTruthy();
    expect(screen.getAllByTestId("api-key")).toHaveLength(4);
  });
});
