// Sign-in links (a password reset above all) against the sessions they may meet, through
// the real route table and the backend stand-in: the link acts only for the account it was
// sent to, whoever is signed in, and a target left by an unfinished OAuth start never
// steers it.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import * as OTPAuth from "otpauth";
import { MemoryRouter, useLocation, useNavigate } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { oauthReturnLink, useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0c1", email: "ada@example.com", password: "correct horse battery" };
const BOB = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000b0b2", email: "bob@example.com", password: "staple battery horse" };
type Account = typeof ADA;
const NEW_PASSWORD = "a much longer new password";
/** Where the desktop app's reset mail brings the user back. */
const RESET_REDIRECT = "velmor://auth/callback?next=%2Freset-password";
/** Left behind by an OAuth start whose browser sign-in was abandoned. */
const STALE_TARGET = "/mfa/setup";

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;
let AppRoot: typeof import("../../src/app/AppRoot").AppRoot;
let routeDeepLink: typeof import("../../src/features/auth/deepLinks").routeDeepLink;

beforeAll(async () => {
  standIn = await useStandIn();
  ({ BackendClient: client } = await import("../../src/backend/client"));
  ({ AppRoot } = await import("../../src/app/AppRoot"));
  ({ routeDeepLink } = await import("../../src/features/auth/deepLinks"));
  heldLinks = await import("../../src/features/auth/heldAuthLink");
}, 60_000);

let heldLinks: typeof import("../../src/features/auth/heldAuthLink");

afterEach(() => {
  cleanup();
  // A link still waiting for its answer would hold up the next test's links.
  heldLinks.useHeldAuthLink.getState().drop();
});

beforeEach(async () => {
  await client.auth.signOut();
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  const onboarded = "2026-12-01T09:00:00Z";
  standIn.reset({
    anyTable: true,
    ownerColumns: { mfa_phone_factors: "user_id", mfa_verified_sessions: "user_id", profiles: "id" },
    tables: {
      profiles: [
        { id: ADA.id, email: ADA.email, onboarding_completed_at: onboarded },
        { id: BOB.id, email: BOB.email, onboarding_completed_at: onboarded },
      ],
    },
    users: [ADA, BOB],
  });
});

function codeFor(secret: string): string {
  return new OTPAuth.TOTP({ secret: OTPAuth.Secret.fromBase32(secret), digits: 6, period: 30, algorithm: "SHA1" }).generate();
}

/** Signs in with the password and passes the second step with a new authenticator. */
async function signInPastSecondStep(account: Account) {
  await client.auth.signInWithPassword({ email: account.email, password: account.password });
  const { data, error } = await client.auth.mfa.enroll({ factorType: "totp", friendlyName: "Authenticator app" });
  if (error) throw error;
  const challenge = await client.auth.mfa.challenge({ factorId: data.id });
  if (challenge.error) throw challenge.error;
  const verified = await client.auth.mfa.verify({ factorId: data.id, challengeId: challenge.data.id, code: codeFor(data.totp.secret) });
  if (verified.error) throw verified.error;
}

/** The code of the reset mail the backend just sent, requested from this app. */
async function resetLinkFor(account: Account): Promise<string> {
  const { error } = await client.auth.resetPasswordForEmail(account.email, { redirectTo: RESET_REDIRECT });
  if (error) throw error;
  const link = standIn.auth.mails.at(-1)?.link;
  if (!link) throw new Error("no reset mail");
  return link;
}

const sessions = {
  none: async () => {},
  "Bob, past the second step": () => signInPastSecondStep(BOB),
  "Ada, past the second step": () => signInPastSecondStep(ADA),
  "Ada's password reset": async () => {
    const code = new URL(await resetLinkFor(ADA)).searchParams.get("code") ?? "";
    const { error } = await client.auth.exchangeCodeForSession(code);
    if (error) throw error;
  },
  "Ada, owing her second step": async () => {
    await signInPastSecondStep(ADA);
    await client.auth.signOut();
    await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  },
};
type SessionKind = keyof typeof sessions;

let go: (path: string) => void = () => {};
function Probe() {
  const navigate = useNavigate();
  go = (path) => void navigate(path);
  const here = useLocation().pathname;
  return <p data-testid="path">{here}</p>;
}

function openApp() {
  render(
    <MemoryRouter initialEntries={["/nothing-here"]}>
      <AppRoot />
      <Probe />
    </MemoryRouter>,
  );
}

const path = () => screen.getByTestId("path").textContent;
/** Pages load their chunks on first use: a busy machine may take a while. */
const patiently = { timeout: 10_000 };

/** Routes a link as the running app does; answers the paths it opened. */
async function follow(link: string): Promise<string[]> {
  const opened: string[] = [];
  await act(async () =>
    routeDeepLink(link, (to) => {
      opened.push(to);
      go(to);
    }),
  );
  return opened;
}

const passwordWorks = async (account: Account, password: string) =>
  (await fetch(`${standIn.url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: standIn.anonKey, "content-type": "application/json" },
    body: JSON.stringify({ email: account.email, password }),
  })).ok;

/** Sets a new password on the open reset form and answers the account the form named. */
async function setNewPassword(): Promise<string | undefined> {
  const named = (await screen.findByText(/This changes the password of/, {}, patiently)).textContent ?? "";
  fireEvent.change(screen.getByLabelText("New password"), { target: { value: NEW_PASSWORD } });
  fireEvent.change(screen.getByLabelText("Confirm new password"), { target: { value: NEW_PASSWORD } });
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Update password" })));
  await waitFor(() => expect(path()).toBe("/sign-in"), patiently);
  return /of (\S+)\.$/.exec(named)?.[1];
}

describe("Bob's password-reset link", { timeout: 30_000 }, () => {
  // asksFirst: the signed-in account the link waits for to sign out; null: it opens at once.
  const rows: [SessionKind, string | null][] = [
    ["none", null],
    ["Bob, past the second step", BOB.email],
    ["Ada, past the second step", ADA.email],
    ["Ada's password reset", ADA.email],
    ["Ada, owing her second step", ADA.email],
  ];
  const cases = rows.flatMap(([session, asksFirst]) =>
    [true, false].map((staleTarget) => ({ session, asksFirst, staleTarget })),
  );

  it.each(cases)(
    "under $session (stale OAuth target: $staleTarget) changes Bob's password alone",
    async ({ session, asksFirst, staleTarget }) => {
      await sessions[session]();
      const link = await resetLinkFor(BOB);
      if (staleTarget) localStorage.setItem("velmor.oauth_next", STALE_TARGET);
      openApp();
      await follow(link);

      if (asksFirst) {
        // The signed-in account is named and nothing of the link's is shown yet.
        await waitFor(() => expect(path()).toBe("/auth/link"), patiently);
        expect(await screen.findByText("You're already signed in", {}, patiently)).toBeTruthy();
        expect(document.body.textContent).toContain(`Signed in as ${asksFirst}.`);
        expect(screen.queryByLabelText("New password")).toBeNull();
        await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sign out and continue" })));
      }
      await waitFor(() => expect(path()).toBe("/reset-password"), patiently);
      expect(await setNewPassword()).toBe(BOB.email);

      expect(await passwordWorks(BOB, NEW_PASSWORD)).toBe(true);
      expect(await passwordWorks(ADA, ADA.password)).toBe(true);
      expect(localStorage.getItem("velmor.oauth_next")).toBeNull();
    },
  );

  it("is not followed when the signed-in user stays, whatever arrives again", async () => {
    await sessions["Ada, past the second step"]();
    const link = await resetLinkFor(BOB);
    openApp();
    await follow(link);
    await waitFor(() => expect(path()).toBe("/auth/link"), patiently);
    await act(async () => fireEvent.click(await screen.findByRole("button", { name: "Stay signed in" }, patiently)));
    // The same link once more (a launch URL and an event): no reset form for Ada, and a word why.
    await follow(link);
    expect(await screen.findByText(/You chose to stay signed in, so this link isn't opened/, {}, patiently)).toBeTruthy();
    await waitFor(() => expect(path()).not.toBe("/auth/link"), patiently);
    expect(path()).not.toBe("/reset-password");
    const { data } = await client.auth.getSession();
    expect(data.session?.user.email).toBe(ADA.email);
    expect(await passwordWorks(ADA, ADA.password)).toBe(true);
  });

  it("while Ada is asked about it, makes a second link wait and set aside, not take its place", async () => {
    await sessions["Ada, past the second step"]();
    const link = await resetLinkFor(BOB);
    openApp();
    await follow(link);
    await waitFor(() => expect(path()).toBe("/auth/link"), patiently);
    // Ada leaves the question unanswered; another sign-in link arrives, whose proof this
    // device never held: the question about the first is put back in front of her.
    act(() => go("/nothing-here"));
    let second: Promise<void> = Promise.resolve();
    act(() => {
      second = routeDeepLink("velmor://auth/callback?code=another-code", go);
    });
    await waitFor(() => expect(path()).toBe("/auth/link"), patiently);
    expect(await screen.findByText(/This password-reset link may be for another account/, {}, patiently)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sign out and continue" })));
    await waitFor(() => expect(path()).toBe("/reset-password"), patiently);
    await act(async () => second);
    expect(await screen.findByText("Another link wasn't opened", {}, patiently)).toBeTruthy();
    expect(await setNewPassword()).toBe(BOB.email);
  });
});

describe("Bob's password-reset link without its proof on this device", { timeout: 30_000 }, () => {
  const refreshTheSession = async () => {
    const { error } = await client.auth.refreshSession();
    if (error) throw error;
  };
  it.each([
    ["requested before Ada signed in", "before", null],
    ["whose proof a token refresh took while Ada was asked", "after", refreshTheSession],
  ] as const)("%s signs nobody out and offers a new link", async (_, requested, whileAsked) => {
    // Any session saved after the request (a sign-in, a refresh) forgets the request's proof.
    let link = requested === "before" ? await resetLinkFor(BOB) : "";
    await sessions["Ada, past the second step"]();
    if (requested === "after") link = await resetLinkFor(BOB);
    openApp();
    await follow(link);
    await waitFor(() => expect(path()).toBe("/auth/link"), patiently);
    if (whileAsked) {
      await screen.findByText("You're already signed in", {}, patiently);
      await act(whileAsked);
      // The page may already say so at its next render; else the answer finds it out.
      const signOut = screen.queryByRole("button", { name: "Sign out and continue" });
      if (signOut) await act(async () => fireEvent.click(signOut));
    }

    expect(await screen.findByText("This link can't be used here", {}, patiently)).toBeTruthy();
    expect((await client.auth.getSession()).data.session?.user.email).toBe(ADA.email);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sign out and request a new link" })));
    await waitFor(() => expect(path()).toBe("/forgot-password"), patiently);
    expect((await client.auth.getSession()).data.session).toBeNull();
    expect(await passwordWorks(BOB, BOB.password)).toBe(true);
    expect(await passwordWorks(ADA, ADA.password)).toBe(true);
  });
});

describe("an OAuth return", { timeout: 30_000 }, () => {
  beforeEach(() => standIn.reset({ auth: { oauthEmail: "oauth@example.com" }, users: [ADA] }));

  // The signed-out row last: the new account it signs in goes on to set up its second
  // step, whose reads must not meet the next test's session.
  it.each([
    ["Ada", "/auth/link", ADA.email],
    ["none", "/calendar", "oauth@example.com"],
  ] as const)("signed in as %s opens %s as %s", async (session, opens, whoAfter) => {
    if (session === "Ada") await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    const link = await oauthReturnLink(client);
    localStorage.setItem("velmor.oauth_next", "/calendar");
    openApp();
    expect(await follow(link)).toEqual([opens]);
    const { data } = await client.auth.getSession();
    expect(data.session?.user.email).toBe(whoAfter);
  });
});
