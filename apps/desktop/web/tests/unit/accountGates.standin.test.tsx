// The pages outside the sign-in guard that act on the account, against the backend
// stand-in through the real route table: a new password needs the reset link's session or
// the second step; joining a workspace from an invitation, and agreeing to the legal
// documents, stop at the second step.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import * as OTPAuth from "otpauth";
import { MemoryRouter, useLocation, useNavigate } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { legalDocuments } from "../../src/features/legal/legalDocuments";
import { oauthReturnLink, useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0c1", email: "ada@example.com", password: "correct horse battery" };
const NEW_PASSWORD = "a much longer new password";

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;
let AppRoot: typeof import("../../src/app/AppRoot").AppRoot;
let routeDeepLink: typeof import("../../src/features/auth/deepLinks").routeDeepLink;

beforeAll(async () => {
  standIn = await useStandIn();
  ({ BackendClient: client } = await import("../../src/backend/client"));
  ({ AppRoot } = await import("../../src/app/AppRoot"));
  ({ routeDeepLink } = await import("../../src/features/auth/deepLinks"));
}, 60_000);

afterEach(cleanup);

function codeFor(secret: string): string {
  return new OTPAuth.TOTP({ secret: OTPAuth.Secret.fromBase32(secret), digits: 6, period: 30, algorithm: "SHA1" }).generate();
}

/** Ada signed in with a new verified authenticator: past the second step ("aal2"). Answers its secret. */
async function signInPastTheSecondStep(): Promise<string> {
  const signedIn = await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  if (signedIn.error) throw signedIn.error;
  const { data, error } = await client.auth.mfa.enroll({ factorType: "totp", friendlyName: "Authenticator app" });
  if (error) throw error;
  const challenge = await client.auth.mfa.challenge({ factorId: data.id });
  if (challenge.error) throw challenge.error;
  const verified = await client.auth.mfa.verify({ factorId: data.id, challengeId: challenge.data.id, code: codeFor(data.totp.secret) });
  if (verified.error) throw verified.error;
  return data.totp.secret;
}

/** Ada with a verified authenticator, signed in again with her password alone ("aal1"). Answers its secret. */
async function signInWithAFactorButNoSecondStep(): Promise<string> {
  const secret = await signInPastTheSecondStep();
  await client.auth.signOut();
  await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  return secret;
}

beforeEach(async () => {
  await client.auth.signOut();
  standIn.reset({
    anyTable: true,
    ownerColumns: {
      mfa_phone_factors: "user_id",
      mfa_verified_sessions: "user_id",
      profiles: "id",
      legal_acceptances: "user_id",
      consent_attestations: "user_id",
    },
    defaults: { legal_acceptances: { accepted_at: "$now" } },
    tables: {
      profiles: [{ id: ADA.id, email: ADA.email, onboarding_completed_at: "2026-12-01T09:00:00Z" }],
      meetings: [{ id: "m-secret", owner_id: ADA.id, title: SECRET_MEETING, kind: "meeting", status: "completed", created_at: "2026-12-10T09:00:00Z", metadata: {} }],
      documents: [{ id: "d-secret", owner_id: ADA.id, name: SECRET_DOCUMENT, state: "analyzed", storage_path: "pending", created_at: "2026-12-10T09:00:00Z" }],
      tasks: [{ id: "t-secret", user_id: ADA.id, title: "Secret: call the buyer", status: "open", created_at: "2026-12-10T09:00:00Z" }],
    },
    users: [ADA],
    // An OAuth sign-in comes back as Ada.
    auth: { oauthEmail: ADA.email },
    functions: {
      "workspace-invite-preview": { json: { workspace_name: "Acme", role: "member" } },
      "workspace-invite-accept": { json: { workspace_name: "Acme", already_member: false, role: "member" } },
    },
  });
});

const SECRET_MEETING = "Secret acquisition board call";
const SECRET_DOCUMENT = "Secret term sheet";
const patiently = { timeout: 10_000 };
const path = () => screen.getByTestId("path").textContent;

function Path() {
  return <p data-testid="path">{useLocation().pathname}</p>;
}

let go: (path: string) => void = () => {};
function Navigator() {
  const navigate = useNavigate();
  go = (path) => void navigate(path);
  return null;
}

async function open(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoot />
      <Path />
      <Navigator />
    </MemoryRouter>,
  );
}

/**
 * Waits for the two-step page to finish its own reads: one still running into the next
 * test would meet that test's new session with the old one's revoked token, and the
 * client would drop the new session.
 */
async function settledOn(path: "/mfa/challenge" | "/mfa/setup") {
  await waitFor(() => expect(screen.getByTestId("path").textContent).toBe(path), { timeout: 10_000 });
  const loaded = path === "/mfa/challenge" ? /Enter the 6-digit code from your authenticator app/ : /Scan this with an authenticator app/;
  await screen.findByText(loaded, {}, { timeout: 10_000 });
}

const passwordWorks = async (password: string) =>
  (await fetch(`${standIn.url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: standIn.anonKey, "content-type": "application/json" },
    body: JSON.stringify({ email: ADA.email, password }),
  })).ok;

describe("a new password", () => {
  it("waits for the second step when the session only knows the password", async () => {
    await signInWithAFactorButNoSecondStep();
    await open("/reset-password");
    await settledOn("/mfa/challenge");
    expect(screen.queryByLabelText("New password")).toBeNull();
    expect(await passwordWorks(ADA.password)).toBe(true);
  });

  it("is set from the reset link's session, which then signs out", async () => {
    await signInWithAFactorButNoSecondStep();
    await client.auth.signOut();
    await client.auth.resetPasswordForEmail(ADA.email, { redirectTo: "http://localhost/reset-password" });
    const link = standIn.auth.mails.at(-1)?.link;
    const code = new URL(link ?? "http://localhost/").searchParams.get("code");
    const exchanged = await client.auth.exchangeCodeForSession(code ?? "");
    expect(exchanged.error).toBeNull();

    await open("/reset-password");
    fireEvent.change(await screen.findByLabelText("New password", {}, { timeout: 10_000 }), { target: { value: NEW_PASSWORD } });
    fireEvent.change(screen.getByLabelText("Confirm new password"), { target: { value: NEW_PASSWORD } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Update password" })));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/sign-in"), { timeout: 10_000 });
    expect(await passwordWorks(NEW_PASSWORD)).toBe(true);
  });
});

describe("an invitation", () => {
  it("stops at the second step before it shows or joins anything", async () => {
    await signInWithAFactorButNoSecondStep();
    await open("/invite/tok-1");
    await settledOn("/mfa/challenge");
    expect(standIn.functions.calls.map((call) => call.name).filter((name) => name.startsWith("workspace-invite"))).toEqual([]);
  });
});

describe("agreeing to the legal documents", () => {
  const signInWithThePasswordOnly = async () => {
    await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  };

  it.each([
    ["owes its second step", signInWithAFactorButNoSecondStep, "/mfa/challenge"],
    ["has no second step set up", signInWithThePasswordOnly, "/mfa/setup"],
  ] as const)("waits while the session %s, and records nothing", async (_, signIn, sentTo) => {
    await signIn();
    await open("/legal-acceptance");
    await settledOn(sentTo);
    expect(screen.queryByRole("button", { name: "Agree and continue" })).toBeNull();
    expect(standIn.db.rows("legal_acceptances")).toEqual([]);
    expect(standIn.db.rows("consent_attestations")).toEqual([]);
  });

  it("is recorded for the user past the second step", async () => {
    await signInPastTheSecondStep();
    await open("/legal-acceptance");
    const agree = await screen.findByRole("button", { name: "Agree and continue" }, { timeout: 10_000 });
    for (const box of screen.getAllByRole("checkbox")) fireEvent.click(box);
    await act(async () => fireEvent.click(agree));
    // Agreeing ends by leaving the page, once both records are written.
    await waitFor(() => expect(screen.getByTestId("path").textContent).not.toBe("/legal-acceptance"), { timeout: 10_000 });
    expect(standIn.db.rows("legal_acceptances")).toHaveLength(5);
    expect([...standIn.db.rows("legal_acceptances"), ...standIn.db.rows("consent_attestations")].every((row) => row.user_id === ADA.id)).toBe(true);
    expect(standIn.db.rows("consent_attestations")).toHaveLength(1);
  });
});

/** Watches the requests for the account's own data: its meetings, documents and tasks. */
function watchAccountReads() {
  const realFetch = globalThis.fetch;
  const seen: string[] = [];
  globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    if (/\/rest\/v1\/(meetings|documents|tasks)\b/.test(url)) seen.push(url);
    return realFetch(input, init);
  };
  return { seen: () => seen, restore: () => (globalThis.fetch = realFetch) };
}

/** Opens the palette with its shortcut and answers what it offers for `query`, once it has read its lists. */
async function searchPalette(query: string): Promise<string[]> {
  const dialog = await waitFor(() => {
    if (!screen.queryByRole("dialog", { name: "Command palette" })) fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    return screen.getByRole("dialog", { name: "Command palette" });
  }, patiently);
  fireEvent.change(within(dialog).getByPlaceholderText(/^Search meetings/), { target: { value: query } });
  await waitFor(() => expect(dialog.textContent).not.toMatch(/Loading (meetings|documents|tasks)…/), patiently);
  const offered = [...dialog.querySelectorAll('[role="option"]')].map((option) => option.textContent ?? "");
  fireEvent.keyDown(dialog, { key: "Escape" });
  return offered;
}

describe("a session before its gates", { timeout: 30_000 }, () => {
  const recoverySession = async () => {
    await client.auth.resetPasswordForEmail(ADA.email, { redirectTo: "http://localhost/reset-password" });
    const code = new URL(standIn.auth.mails.at(-1)?.link ?? "http://localhost/").searchParams.get("code") ?? "";
    const exchanged = await client.auth.exchangeCodeForSession(code);
    if (exchanged.error) throw exchanged.error;
  };
  const settledOnReset = async () => {
    await screen.findByLabelText("New password", {}, patiently);
  };

  it.each([
    ["owes its second step", signInWithAFactorButNoSecondStep, "/mfa/challenge", () => settledOn("/mfa/challenge")],
    ["has no second step set up", () => client.auth.signInWithPassword(ADA), "/mfa/setup", () => settledOn("/mfa/setup")],
    ["came from a password-reset link", recoverySession, "/reset-password", settledOnReset],
  ] as const)("that %s reads and shows nothing of the account on %s", async (_, signIn, page, settled) => {
    await signIn();
    const reads = watchAccountReads();
    try {
      await open(page);
      await settled();
      expect(await searchPalette("secret")).toEqual([]);
      expect(reads.seen()).toEqual([]);
    } finally {
      reads.restore();
    }
  });
});

describe("an invitation opened signed out", { timeout: 60_000 }, () => {
  const acceptances = () =>
    legalDocuments.map((document) => ({ user_id: ADA.id, document_type: document.type, document_version: document.version }));
  const accepts = () => standIn.functions.calls.filter((call) => call.name === "workspace-invite-accept").length;

  async function passTheSecondStep(secret: string) {
    await waitFor(() => expect(path()).toBe("/mfa/challenge"), patiently);
    fireEvent.change(await screen.findByPlaceholderText("000000", {}, patiently), { target: { value: codeFor(secret) } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Verify" })));
  }

  async function agreeToTheTerms() {
    const agree = await screen.findByRole("button", { name: "Agree and continue" }, patiently);
    for (const box of screen.getAllByRole("checkbox")) fireEvent.click(box);
    await act(async () => fireEvent.click(agree));
  }

  it.each([
    { signIn: "password", termsAccepted: true },
    { signIn: "password", termsAccepted: false },
    { signIn: "OAuth", termsAccepted: true },
  ] as const)("is shown and accepted once after a $signIn sign-in and the second step (terms accepted before: $termsAccepted)", async ({ signIn, termsAccepted }) => {
    if (termsAccepted) standIn.db.insert("legal_acceptances", { kind: "service" }, acceptances());
    const secret = await signInPastTheSecondStep();
    await client.auth.signOut();
    vi.spyOn(console, "warn").mockImplementation(() => {});

    await open("/invite/tok-1");
    await act(async () => fireEvent.click(await screen.findByRole("link", { name: /Sign in to accept/ }, patiently)));
    if (signIn === "password") {
      fireEvent.change(await screen.findByLabelText("Email", {}, patiently), { target: { value: ADA.email } });
      fireEvent.change(screen.getByLabelText("Password"), { target: { value: ADA.password } });
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sign in" })));
    } else {
      // What the sign-in page's provider button leaves in the desktop app: the page to
      // return to, then the browser's return as a deep link.
      await screen.findByText("Sign in to Velmor", {}, patiently);
      localStorage.setItem("velmor.oauth_next", "/invite/tok-1");
      const link = await oauthReturnLink(client);
      await act(async () => routeDeepLink(link, go));
    }
    await passTheSecondStep(secret);
    if (!termsAccepted) await agreeToTheTerms();

    await screen.findByText("Join this workspace?", {}, patiently);
    expect(path()).toBe("/invite/tok-1");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Join workspace" })));
    await screen.findByText("You're in", {}, patiently);
    expect(accepts()).toBe(1);
  });
});
