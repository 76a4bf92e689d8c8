// The composer against the backend stand-in: which notice it shows for the accounts the
// user has, which account it starts from, and what a send carries and leaves behind.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Row } from "../../../../../local-backend/src";
import { installFakeShell, removeFakeShell } from "../../../tests/unit/fakeShell";
import { useMailStandIn } from "./mailStandIn.testing";

const ADA = { id: "5e1c0000-0000-4000-8000-0000000000a2", email: "ada@example.com", password: "correct horse battery" };
const GMAIL = { provider: "google", external_email: "ada@gmail.com", scopes: ["https://www.googleapis.com/auth/gmail.send"], connected_at: "2026-03-01T00:00:00Z" };
const OUTLOOK = { provider: "outlook", external_email: "ada@contoso.com", scopes: ["Mail.Send"], connected_at: "2026-02-01T00:00:00Z" };

let standIn: BackendStandIn;
let email: typeof import(".");
let toasts: typeof import("../../stores/toastStore");

beforeAll(async () => {
  standIn = await useMailStandIn();
  email = await import(".");
  toasts = await import("../../stores/toastStore");
}, 60_000);

async function signInWith(connections: Row[]) {
  standIn.reset({
    users: [ADA],
    anyTable: true,
    tables: {
      profiles: [{ id: ADA.id, email: ADA.email, email_signature: "Ada Lovelace\nVelmor" }],
      external_calendar_connections_public: connections,
    },
  });
  const { BackendClient } = await import("../../backend/client");
  const { useAuthStore } = await import("../../stores/authStore");
  await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  await useAuthStore.getState().refreshProfile();
}

function openComposer(props: { to?: string; onSent?: () => void } = {}) {
  const onOpenChange = vi.fn();
  render(
    <MemoryRouter>
      <email.EmailComposer open onOpenChange={onOpenChange} to={props.to ?? ""} subject="Recap: Pricing" body={"Hi Dan,\n\nThanks.\n\n"} source="Pricing sync" meetingId="m-1" onSent={props.onSent} />
    </MemoryRouter>,
  );
  return onOpenChange;
}

// The accounts come from two backend calls; a busy machine may take a while.
const SLOW = { timeout: 10_000 };

const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => toast.title);

beforeEach(() => {
  localStorage.clear();
  toasts.useToastStore.getState().clear();
});
afterEach(cleanup);

describe("email composer", () => {
  it("tells an account that cannot send from no account at all", async () => {
    await signInWith([{ ...GMAIL, scopes: ["https://www.googleapis.com/auth/gmail.readonly"] }]);
    openComposer();
    await screen.findByText("Your connected account can't send email", {}, SLOW);
    expect(screen.queryByText("No email account connected")).toBeNull();
    expect((screen.getByRole("button", { name: "Send email" }) as HTMLButtonElement).disabled).toBe(true);
    cleanup();

    await signInWith([]);
    openComposer();
    await screen.findByText("No email account connected", {}, SLOW);
    expect(screen.getByRole("button", { name: "Connect email" })).toBeTruthy();
  });

  it("starts from the last provider, sends with the signature from the chosen account and remembers it", async () => {
    await signInWith([GMAIL, OUTLOOK]);
    localStorage.setItem("velmor.default_send_provider", "outlook");
    const onSent = vi.fn();
    const onOpenChange = openComposer({ to: "dan@x.io; DAN@x.io, nobody", onSent });
    await screen.findByText(/via Outlook/, {}, SLOW);
    expect(document.activeElement).toBe(screen.getByLabelText("To"));
    expect(screen.getByText("ada@contoso.com")).toBeTruthy();
    expect((screen.getByLabelText("Body") as HTMLTextAreaElement).value).toBe("Hi Dan,\n\nThanks.\n\nAda Lovelace\nVelmor");
    expect(screen.getByRole("button", { name: "Remove dan@x.io" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Switch" }));
    await screen.findByText(/via Google/, {}, SLOW);
    fireEvent.click(screen.getByRole("button", { name: "Cc · Bcc" }));
    fireEvent.change(screen.getByLabelText("Cc"), { target: { value: "jo@y.com" } });
    fireEvent.keyDown(screen.getByLabelText("Cc"), { key: "Enter" });
    fireEvent.click(screen.getByRole("button", { name: "Send email" }));

    await waitFor(() => expect(onSent).toHaveBeenCalledTimes(1), SLOW);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(standIn.mail.outbox).toMatchObject([
      { provider: "google", from: "ada@gmail.com", to: ["dan@x.io"], cc: ["jo@y.com"], bcc: [], subject: "Recap: Pricing", body: "Hi Dan,\n\nThanks.\n\nAda Lovelace\nVelmor", meeting_id: "m-1" },
    ]);
    expect(toasts.useToastStore.getState().toasts.at(-1)).toMatchObject({
      title: "Email sent",
      description: "Sent from ada@gmail.com · 1 recipient · 1 cc",
    });
    expect(localStorage.getItem("velmor.default_send_provider")).toBe("google");
  });

  it("shows a lost permission as a reconnect notice, not a toast, and stays open", async () => {
    await signInWith([GMAIL]);
    standIn.scriptFunction("gmail-send", { status: 412, json: { error: { code: "precondition_failed", message: "revoked" } } });
    const onSent = vi.fn();
    const onOpenChange = openComposer({ onSent });
    await screen.findByText("Sending from ada@gmail.com (Google)");

    fireEvent.click(screen.getByRole("button", { name: "Send email" }));
    expect(toastTitles()).toEqual(["Add a recipient"]);
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "dan@x.io" } });
    fireEvent.blur(screen.getByLabelText("To"));
    fireEvent.click(screen.getByRole("button", { name: "Send email" }));

    await screen.findByText("Google needs to be reconnected", {}, SLOW);
    expect(toastTitles()).toEqual(["Add a recipient"]);
    expect(onSent).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(localStorage.getItem("velmor.default_send_provider")).toBeNull();
  });

  it("shows nothing of a send that answers after another user signed in, and keeps no sending account for them", async () => {
    const BEA = { id: "5e1c0000-0000-4000-8000-0000000000b2", email: "bea@example.com", password: "correct horse battery" };
    await signInWith([GMAIL]);
    standIn.reset({ users: [ADA, BEA], anyTable: true, tables: { profiles: [{ id: ADA.id, email: ADA.email }], external_calendar_connections_public: [GMAIL] } });
    const { useAuthStore } = await import("../../stores/authStore");
    expect((await useAuthStore.getState().signIn(ADA)).ok).toBe(true);
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    let called!: () => void;
    const sendCalled = new Promise<void>((resolve) => (called = resolve));
    standIn.scriptFunction("gmail-send", async () => {
      called();
      await answered;
      return { json: { from: "ada@gmail.com" } };
    });
    const onSent = vi.fn();
    const onOpenChange = openComposer({ to: "dan@x.io", onSent });
    await screen.findByText("Sending from ada@gmail.com (Google)", {}, SLOW);
    fireEvent.click(screen.getByRole("button", { name: "Send email" }));
    await sendCalled;

    await useAuthStore.getState().signOut();
    expect((await useAuthStore.getState().signIn(BEA)).ok).toBe(true);
    await waitFor(() => expect(useAuthStore.getState().user?.id).toBe(BEA.id));
    answer();
    await waitFor(() => expect((screen.getByRole("button", { name: "Send email" }) as HTMLButtonElement).disabled).toBe(false), SLOW);
    expect(toastTitles()).toEqual([]);
    expect(localStorage.getItem("velmor.default_send_provider")).toBeNull();
    expect(onSent).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("drops a file whose reading ends after the composer was closed and reopened", async () => {
    await signInWith([GMAIL]);
    let finishRead: ((base64: string) => void) | null = null;
    installFakeShell((command) => {
      if (command === "plugin:dialog|open") return "/home/ada/pricing.pdf";
      if (command === "plugin:fs|stat") return { isDirectory: false, isFile: true, isSymlink: false, size: 4, mtime: null };
      if (command === "plugin:fs|read_file") return new Promise((resolve) => (finishRead = resolve));
      return null;
    });
    try {
      const composer = (open: boolean) => (
        <MemoryRouter>
          <email.EmailComposer open={open} onOpenChange={() => undefined} to="dan@x.io" subject="Recap" body="Hi" meetingId="m-1" />
        </MemoryRouter>
      );
      const { rerender } = render(composer(true));
      fireEvent.click(screen.getByRole("button", { name: /Attach file/ }));
      await waitFor(() => expect(finishRead).not.toBeNull());
      rerender(composer(false));
      rerender(composer(true));
      finishRead!("JVBERg==");
      await new Promise((resolve) => setTimeout(resolve, 50));
      expect(screen.queryByText("pricing.pdf")).toBeNull();
      expect(toastTitles()).toEqual([]);
    } finally {
      removeFakeShell();
    }
  });
});
