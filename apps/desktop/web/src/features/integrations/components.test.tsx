// The account cards, the list and the Apps & Skills page against the backend stand-in,
// with a fake shell whose "browser" approves or declines the consent page.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../../tests/unit/fakeShell";
import { useStandIn } from "../../../tests/unit/standin";
import { scopeBadges } from "./scopes";


// Pages read from a real stand-in; on a loaded machine an answer may take seconds.
configure({ asyncUtilTimeout: 8_000 });
const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c4", email: "ada@example.com", password: "correct horse battery" };
const STATE = "c".repeat(64);

let standIn: BackendStandIn;
let ui: typeof import("./index");
let toasts: typeof import("../../stores/toastStore");
let auth: typeof import("../../stores/authStore");
let BackendClient: typeof import("../../backend/client").BackendClient;
let shell: FakeShell;
/** The browser's answer to a consent page: approve (follow the redirect) or an error. */
let decline: string | null;
/** While set, the browser keeps the consent page open: the answer waits here for the test. */
let heldConsent: (() => void)[] | null;

const toastList = () => toasts.useToastStore.getState().toasts.map((t) => [t.variant, t.title, t.description]);
const mailRow = (provider: string, scopes: string[]) => ({
  id: provider,
  user_id: ADA.id,
  provider,
  external_email: `ada@${provider}.test`,
  scopes,
  connected_at: "2026-05-01T00:00:00Z",
});

/** A fresh backend holding these connections, and Ada signed in to it. */
async function seed(mail: Record<string, unknown>[] = [], crm: Record<string, unknown>[] = []) {
  standIn.reset({
    users: [ADA],
    tables: { profiles: [{ id: ADA.id }], external_calendar_connections_public: mail, integration_connections_public: crm },
    ownerColumns: { profiles: "id", external_calendar_connections_public: "user_id", integration_connections_public: "user_id" },
    functions: { "calendar-sync": { json: { synced: 0 } } },
  });
  const { data } = await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  auth.useAuthStore.setState({ user: data.user });
}

beforeAll(async () => {
  standIn = await useStandIn();
  ui = await import("./index");
  toasts = await import("../../stores/toastStore");
  auth = await import("../../stores/authStore");
  ({ BackendClient } = await import("../../backend/client"));
}, 60_000);

beforeEach(async () => {
  await seed();
  ui.useIntegrationStore.getState().reset();
  toasts.useToastStore.getState().clear();
  decline = null;
  heldConsent = null;
  shell = installFakeShell(async (command, args) => {
    if (command === "start_oauth_flow") return { provider: args?.provider, redirect_uri: "http://127.0.0.1:53682/callback", state: STATE };
    if (command === "plugin:shell|open") {
      const url = new URL(String(args?.path));
      const provider = url.searchParams.get("provider");
      const answer = await fetch(url, { redirect: "manual" });
      const code = new URL(answer.headers.get("location") ?? "").searchParams.get("code");
      const answer_ = () => shell.deliver("oauth_callback", { provider, state: STATE, code: decline ? null : code, error: decline });
      if (heldConsent) heldConsent.push(answer_);
      else setTimeout(answer_, 10);
    }
    return null;
  });
});
afterEach(() => {
  cleanup();
  removeFakeShell();
});
afterAll(() => BackendClient.auth.signOut());

function openRow(label: string) {
  fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${label}`) }));
}

describe("scope badges", () => {
  it.each([
    ["google", ["https://www.googleapis.com/auth/gmail.send", "https://www.googleapis.com/auth/calendar.events"], ["Gmail send", "Calendar events"]],
    ["google", ["https://www.googleapis.com/auth/calendar.events.readonly"], ["Calendar events"]],
    ["outlook", ["Mail.Send", "Calendars.ReadWrite"], ["Mail.Send", "Calendars.ReadWrite"]],
    ["outlook", ["https://graph.microsoft.com/Mail.Send", "Calendars.Read"], []],
  ] as const)("%s %j → %j", (provider, scopes, badges) => {
    expect(scopeBadges(provider, scopes)).toEqual(badges);
  });
});

describe("the integration list", () => {
  it("marks connected rows once loaded, opens one card at a time, and warns when sending wasn't granted", async () => {
    await seed([mailRow("google", ["https://www.googleapis.com/auth/calendar.events"])]);
    render(<ui.IntegrationsList />);
    const google = await screen.findByRole("button", { name: /^Google — Gmail & Calendar/ });
    await waitFor(() => expect(within(google).getByText("Connected")).toBeTruthy());
    expect(within(screen.getByRole("button", { name: /^HubSpot/ })).getByText("Connect")).toBeTruthy();

    openRow("Google");
    await screen.findByText("ada@google.test");
    expect(screen.getByText("Calendar events")).toBeTruthy();
    expect(screen.queryByText("Gmail send")).toBeNull();
    expect(screen.getByRole("alert").textContent).toMatch(/^Gmail send wasn't granted\. Disconnect and reconnect/);

    openRow("HubSpot");
    await screen.findByText("Connect to log meetings to HubSpot");
    expect(screen.queryByText("ada@google.test")).toBeNull();
    expect(screen.getByText("Coming soon", { selector: "h3" })).toBeTruthy();
  });

  it("connects Outlook once for two quick presses, then shows the account with its scopes", async () => {
    render(<ui.IntegrationsList />);
    openRow("Outlook Calendar");
    const connect = await screen.findByRole("button", { name: "Connect Outlook" });
    await waitFor(() => expect((connect as HTMLButtonElement).disabled).toBe(false));
    act(() => {
      fireEvent.click(connect);
      fireEvent.click(connect);
    });
    await screen.findByText("ada@example.com");
    expect(shell.invoke.mock.calls.filter(([command]) => command === "start_oauth_flow")).toHaveLength(1);
    expect(toastList()).toContainEqual(["success", "Outlook connected", "Signed in as ada@example.com."]);
    expect(screen.getByText("Mail.Send")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("offers e-mail learning when the new connection may read mail", async () => {
    standIn.scriptFunction("oauth-google-exchange", {
      json: { provider: "google", external_email: "ada@gmail.test", scopes: ["https://www.googleapis.com/auth/gmail.readonly"] },
    });
    ui.useIntegrationSlots.setState({ EmailLearningOffer: ({ open, providerLabel }) => (open ? <p>Learn from {providerLabel}?</p> : null) });
    render(<ui.IntegrationsList />);
    openRow("Google");
    const connect = (await screen.findByRole("button", { name: "Connect Google" })) as HTMLButtonElement;
    await waitFor(() => expect(connect.disabled).toBe(false));
    fireEvent.click(connect);
    await screen.findByText("Learn from Gmail?");
    ui.useIntegrationSlots.setState({ EmailLearningOffer: undefined });
  });

  it("keeps a sign-in running while its row is closed: Connect stays disabled, and the offer shows when it ends", async () => {
    standIn.scriptFunction("oauth-google-exchange", {
      json: { provider: "google", external_email: "ada@gmail.test", scopes: ["https://www.googleapis.com/auth/gmail.readonly"] },
    });
    ui.useIntegrationSlots.setState({ EmailLearningOffer: ({ open, providerLabel }) => (open ? <p>Learn from {providerLabel}?</p> : null) });
    heldConsent = [];
    try {
      const view = render(<ui.IntegrationsList />);
      openRow("Google");
      const connect = (await screen.findByRole("button", { name: "Connect Google" })) as HTMLButtonElement;
      await waitFor(() => expect(connect.disabled).toBe(false));
      fireEvent.click(connect);
      await waitFor(() => expect(heldConsent).toHaveLength(1));

      // The row closes, and the whole list leaves the screen, while the browser is still open.
      openRow("Google");
      view.unmount();
      render(<ui.IntegrationsList />);
      openRow("Google");
      const again = (await screen.findByRole("button", { name: "Connecting…" })) as HTMLButtonElement;
      expect(again.disabled).toBe(true);

      act(() => heldConsent!.forEach((answer) => answer()));
      await screen.findByText("Learn from Gmail?");
      const done = (await screen.findByRole("button", { name: "Connect Google" })) as HTMLButtonElement;
      await waitFor(() => expect(done.disabled).toBe(false));
      expect(shell.invoke.mock.calls.filter(([command]) => command === "start_oauth_flow")).toHaveLength(1);
    } finally {
      ui.useIntegrationSlots.setState({ EmailLearningOffer: undefined });
      ui.useAccountActionStore.getState().reset();
    }
  });

  it("tells a declined sign-in apart from a failure", async () => {
    decline = "access_denied";
    render(<ui.IntegrationsList />);
    openRow("Outlook Calendar");
    const connect = (await screen.findByRole("button", { name: "Connect Outlook" })) as HTMLButtonElement;
    await waitFor(() => expect(connect.disabled).toBe(false));
    fireEvent.click(connect);
    await waitFor(() => expect(toastList()).toEqual([["info", "Sign-in cancelled", "Try again when you're ready."]]));
    expect(screen.getByRole("button", { name: "Connect Outlook" })).toBeTruthy();
  });

  it("re-syncs HubSpot and says when the backend skipped it", async () => {
    await seed([], [{ id: "h", user_id: ADA.id, connector_id: "hubspot", external_account_label: "Acme", scopes: [], connected_at: null }]);
    render(<ui.IntegrationsList />);
    openRow("HubSpot");
    fireEvent.click(await screen.findByRole("button", { name: "Re-sync" }));
    await waitFor(() => expect(toastList()).toEqual([["info", "Nothing to re-sync", "Skipped (no CRM records in the local backend)."]]));
    standIn.scriptFunction("integration-initial-sync", {
      json: { results: [{ connector_id: "hubspot", companies: 2, contacts: 3, facts: 7 }, { connector_id: "salesforce", facts: 1 }] },
    });
    fireEvent.click(screen.getByRole("button", { name: "Re-sync" }));
    await waitFor(() => expect(toastList()).toContainEqual(["success", "HubSpot re-synced", "2 companies · 3 contacts · 0 deals · 8 facts learned."]));
  });
});

describe("Apps & Skills", () => {
  it("counts the skills and the connected connectors, and offers CRM autofill once a CRM is connected", async () => {
    await seed([mailRow("outlook", [])]);
    render(<ui.AppsAndSkillsPage />);
    await screen.findByText("Connect a CRM");
    expect(screen.getByRole("tab", { name: "Skills 8" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("tab", { name: "Integrations 1" })).toBeTruthy();
    expect(document.querySelectorAll("[data-skill]")).toHaveLength(8);

    cleanup();
    await seed([], [{ id: "h", user_id: ADA.id, connector_id: "hubspot", scopes: [] }]);
    await act(() => ui.useIntegrationStore.getState().load(true));
    render(<ui.AppsAndSkillsPage />);
    const autofill = document.querySelector('[data-skill="crm_autofill"]') as HTMLElement;
    expect(within(autofill).getByText("Auto")).toBeTruthy();
    expect(within(autofill).getByRole("switch").getAttribute("aria-checked")).toBe("true");
  });
});
