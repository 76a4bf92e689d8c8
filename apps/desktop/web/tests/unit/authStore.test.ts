import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

type AuthModule = typeof import("../../src/stores/authStore");

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let auth: AuthModule;

function seed() {
  standIn.reset({
    tables: {
      profiles: [
        {
          id: ADA.id,
          email: ADA.email,
          full_name: "Ada Lovelace",
          account_type: "business",
          profile_facts: { role: "CTO", team_size: 12, gone: null },
          privacy_mode: true,
          onboarding_completed_at: null,
        },
      ],
    },
    ownerColumns: { profiles: "id" },
    users: [{ id: ADA.id, email: ADA.email, password: ADA.password }],
    auth: { minPasswordLength: 12 },
  });
}

beforeAll(async () => {
  standIn = await useStandIn();
  auth = await import("../../src/stores/authStore");
  seed();
  await auth.useAuthStore.getState().init();
});

beforeEach(async () => {
  await auth.useAuthStore.getState().signOut();
  seed();
  localStorage.clear();
});

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(condition()).toBe(true);
}

describe("AuthStore", () => {
  it("initialises once, without a stored session", async () => {
    const state = auth.useAuthStore.getState();
    expect(state.isInitialized).toBe(true);
    expect(state.user).toBeNull();
    await state.init(); // a second call returns at once
  });

  it("signs in and loads the profile, mapped", async () => {
    const result = await auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
    expect(result).toEqual({ ok: true });
    await until(() => auth.useAuthStore.getState().profile !== null);
    const { user, profile, lastError } = auth.useAuthStore.getState();
    expect(user?.id).toBe(ADA.id);
    expect(lastError).toBeNull();
    expect(profile).toMatchObject({
      id: ADA.id,
      fullName: "Ada Lovelace",
      accountType: "business",
      profileFacts: { role: "CTO", team_size: "12" },
      privacyMode: true,
      onboardingCompletedAt: null,
    });
  });

  it("answers a failed sign-in with the backend's text and keeps it as lastError", async () => {
    const result = await auth.useAuthStore.getState().signIn({ email: ADA.email, password: "wrong password!" });
    expect(result).toEqual({ ok: false, error: "Invalid login credentials" });
    expect(auth.useAuthStore.getState().lastError).toBe("Invalid login credentials");
    expect(auth.useAuthStore.getState().user).toBeNull();
  });

  it("signs up with the name as metadata and reports when the address needs confirming", async () => {
    const result = await auth.useAuthStore
      .getState()
      .signUp({ email: "new@example.com", password: "twelve chars!", fullName: "New Person" });
    expect(result).toEqual({ ok: true, needsEmailConfirmation: true });
    const mail = standIn.auth.mails.at(-1)!;
    expect(mail).toMatchObject({ type: "signup", email: "new@example.com", redirectTo: `${location.origin}/sign-in` });
    expect(standIn.auth.userByEmail("new@example.com")?.userMetadata).toEqual({ full_name: "New Person" });

    const noName = await auth.useAuthStore.getState().signUp({ email: "anon@example.com", password: "twelve chars!" });
    expect(noName.ok).toBe(true);
    expect(standIn.auth.userByEmail("anon@example.com")?.userMetadata).toEqual({});

    const weak = await auth.useAuthStore.getState().signUp({ email: "weak@example.com", password: "short" });
    expect(weak).toEqual({ ok: false, error: "Password should be at least 12 characters." });
  });

  it("completes onboarding once and sets the account type on the user's own row", async () => {
    await auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
    await until(() => auth.useAuthStore.getState().profile !== null);
    await auth.useAuthStore.getState().setAccountType("personal");
    await auth.useAuthStore.getState().completeOnboarding();
    const stamped = auth.useAuthStore.getState().profile?.onboardingCompletedAt;
    expect(stamped).toMatch(/^\d{4}-\d\d-\d\dT/);
    await auth.useAuthStore.getState().completeOnboarding();
    const [row] = standIn.db.rows("profiles");
    expect(row).toMatchObject({ account_type: "personal", onboarding_completed_at: stamped });
  });

  it("signs out: revokes the session, forgets the user and removes the calendar choices", async () => {
    await auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
    const token = auth.useAuthStore.getState().session!.access_token;
    localStorage.setItem("velmor.calendar.view", "week");
    localStorage.setItem("velmor.calendar.sources", "[]");
    localStorage.setItem("velmor.aec_enabled", "false");
    await auth.useAuthStore.getState().signOut();
    expect(auth.useAuthStore.getState()).toMatchObject({ user: null, session: null, profile: null, lastError: null });
    expect(standIn.auth.userIdOfToken(token)).toBeNull();
    expect(localStorage.getItem("velmor.calendar.view")).toBeNull();
    expect(localStorage.getItem("velmor.calendar.sources")).toBeNull();
    expect(localStorage.getItem("velmor.aec_enabled")).toBe("false");
  });

  it("signs out locally when the backend cannot be told, so the session does not come back", async () => {
    await auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
    const { BackendClient } = await import("../../src/backend/client");
    const port = new URL(standIn.url).port;
    await standIn.stop();
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      await auth.useAuthStore.getState().signOut();
      expect(auth.useAuthStore.getState().user).toBeNull();
      const { data } = await BackendClient.auth.getSession();
      expect(data.session).toBeNull();
    } finally {
      quiet.mockRestore();
      await standIn.start(Number(port));
    }
  });

  it("resets passwords and resends confirmations through the backend's mails", async () => {
    expect(await auth.useAuthStore.getState().resetPassword(ADA.email)).toEqual({ ok: true });
    expect(standIn.auth.mails.at(-1)).toMatchObject({ type: "recovery", redirectTo: `${location.origin}/reset-password` });
    standIn.addUser({ email: "pending@example.com", password: "twelve chars!", confirmed: false });
    expect(await auth.useAuthStore.getState().resendVerification("pending@example.com")).toEqual({ ok: true });
    expect(standIn.auth.mails.at(-1)).toMatchObject({ type: "signup", email: "pending@example.com" });
  });

  it.each([
    ["a password sign-in", () => auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password })],
    ["a sign-up", () => auth.useAuthStore.getState().signUp({ email: "new@example.com", password: "a long enough password" })],
    ["a reset mail", () => auth.useAuthStore.getState().resetPassword(ADA.email)],
  ])("forgets the target of an unfinished OAuth start once %s begins", async (_, start) => {
    localStorage.setItem("velmor.oauth_next", "/mfa/setup");
    await start();
    expect(localStorage.getItem("velmor.oauth_next")).toBeNull();
  });

  it("reads the profile once when a page starts with a stored session", async () => {
    await auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
    await until(() => auth.useAuthStore.getState().profile !== null);
    // A new page: fresh modules over the same local storage.
    vi.resetModules();
    const fresh: AuthModule = await import("../../src/stores/authStore");
    const { BackendClient } = await import("../../src/backend/client");
    const from = vi.spyOn(BackendClient, "from");
    await fresh.useAuthStore.getState().init();
    await until(() => fresh.useAuthStore.getState().profile !== null);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(from.mock.calls.filter(([table]) => table === "profiles")).toHaveLength(1);
    await fresh.useAuthStore.getState().signOut();
  });

  // A signed-out page starts without the backend client; whoever loads it first (the user's
  // own sign-in, or a deep link's code exchange) signs the user in, and the store follows.
  it.each([
    ["the user's sign-in", async (fresh: AuthModule) => expect(await fresh.useAuthStore.getState().signIn(ADA)).toEqual({ ok: true })],
    [
      "a sign-in elsewhere in the page",
      async () => {
        const { loadBackendClient } = await import("../../src/backend/lazyClient");
        await (await loadBackendClient()).auth.signInWithPassword(ADA);
      },
    ],
  ])("starts a signed-out page without the backend client and follows %s", async (_name, signIn) => {
    vi.resetModules();
    const fresh: AuthModule = await import("../../src/stores/authStore");
    const lazy = await import("../../src/backend/lazyClient");
    await fresh.useAuthStore.getState().init();
    expect(fresh.useAuthStore.getState()).toMatchObject({ isInitialized: true, user: null });
    let loaded = false;
    lazy.onBackendClientLoaded(() => (loaded = true));
    expect(loaded).toBe(false);

    await signIn(fresh);
    expect(loaded).toBe(true);
    await until(() => fresh.useAuthStore.getState().profile?.id === ADA.id);
    await fresh.useAuthStore.getState().signOut();
  });

  it("leaves the profile null when the row cannot be read", async () => {
    standIn.db.delete("profiles", { kind: "service" }, () => true);
    await auth.useAuthStore.getState().signIn({ email: ADA.email, password: ADA.password });
    await until(() => auth.useAuthStore.getState().user !== null);
    await auth.useAuthStore.getState().refreshProfile();
    expect(auth.useAuthStore.getState().profile).toBeNull();
  });
});

describe("whether a page may start signed in", () => {
  it.each([
    ["nothing stored, a plain address", {}, "/sign-in", false],
    ["a companion window's address", {}, "/meeting-banner?id=m1&title=Weekly%20sync&code%3D1", false],
    ["a stored session", { "velmor-backend-session": "{}" }, "/sign-in", true],
    ["a sign-in under way in the system browser", { "velmor-backend-session-code-verifier": "v" }, "/", true],
    ["a returned code in the address", {}, "/sign-in?code=abc", true],
    ["a returned token in the fragment", {}, "/#access_token=t&refresh_token=r", true],
    ["a returned error", {}, "/sign-in?error=access_denied", true],
  ])("%s", async (_name, stored: Record<string, string>, address, expected) => {
    const { mayStartSignedIn } = await import("../../src/backend/lazyClient");
    const before = location.pathname + location.search + location.hash;
    localStorage.clear();
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    history.replaceState(null, "", address);
    try {
      expect(mayStartSignedIn()).toBe(expected);
    } finally {
      history.replaceState(null, "", before);
      localStorage.clear();
    }
  });
});
