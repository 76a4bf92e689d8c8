import type { Session, Subscription, User } from "@supabase/supabase-js";
import { create } from "zustand";
import {
  BACKEND_CODE_VERIFIER_KEY,
  BACKEND_SESSION_KEY,
  loadBackendClient,
  mayStartSignedIn,
  onBackendClientLoaded,
  type BackendClientType,
} from "../backend/lazyClient";
import { errorMessage } from "../backend/errors";
import { mapUserProfile, type AccountType, type UserProfile } from "../features/auth/userProfile";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../lib/read";
import { safeNextPath } from "../lib/safeNextPath";
import { removeStored, USER_CLEARED_KEYS, writeStored } from "../lib/storage";
import { isDesktopShell, openExternal } from "../native";

export type AuthResult = { ok: true; needsEmailConfirmation?: boolean } | { ok: false; error: string };

export type OAuthProvider = "google" | "azure";
export type { UserProfile };

/** Where an OAuth sign-in that leaves through the system browser returns to afterwards. */
export const OAUTH_NEXT_KEY = "velmor.oauth_next";
/** The deep link the system browser hands back to the desktop app after OAuth sign-in. */
export const OAUTH_DESKTOP_REDIRECT = "velmor://auth/callback";

/**
 * Where a mailed link (sign-up confirmation, password reset) brings the user back to `path`.
 * Inside the desktop app it returns through the application's own scheme, as OAuth does, so
 * that the running application exchanges the link's code with the verifier it keeps (a
 * browser opening a web page instead would have none).
 */
function mailRedirect(path: string): string {
  if (isDesktopShell()) return `${OAUTH_DESKTOP_REDIRECT}?next=${encodeURIComponent(path)}`;
  return `${window.location.origin}${path}`;
}

interface AuthState {
  isInitialized: boolean;
  user: User | null;
  session: Session | null;
  profile: UserProfile | null;
  /** Why the signed-in user's profile could not be read (null while it is read or was read). */
  profileError: string | null;
  lastError: string | null;
  init: () => Promise<void>;
  refreshProfile: () => Promise<void>;
  setAccountType: (type: AccountType) => Promise<void>;
  completeOnboarding: () => Promise<void>;
  signUp: (input: { email: string; password: string; fullName?: string }) => Promise<AuthResult>;
  signIn: (input: { email: string; password: string }) => Promise<AuthResult>;
  signInWithOAuth: (provider: OAuthProvider, next?: string) => Promise<AuthResult>;
  /**
   * Ends the session after the user's work that must not outlive it (a running recording,
   * the companion windows). `ask`: the user is asked first where something would be lost,
   * and may choose to stay; answers whether the session ended.
   */
  signOut: (options?: { ask?: boolean }) => Promise<boolean>;
  resetPassword: (email: string) => Promise<AuthResult>;
  resendVerification: (email: string) => Promise<AuthResult>;
}

const NO_PROFILE = "No profile was found for this account.";

/** Set once per page by `init`; kept so the subscription is never made twice. */
let authSubscription: Subscription | null = null;
let initStarted = false;
/**
 * The user whose profile was last asked for. The auth-state handler hears the start-up
 * session again (and every token refresh); reading the profile once per user is enough.
 */
let profileReadFor: string | null = null;

/**
 * What ends before a user's session does: supplied once by the main window (a running
 * recording is saved and stopped, the companion windows close). It answers false when the
 * user, asked, chose to stay signed in. Other windows end nothing of their own.
 */
export type SignOutPreparation = (sign: { userId: string; ask: boolean }) => Promise<boolean>;

let prepareSignOut: SignOutPreparation = async () => true;
/** The user whose sign-out sequence runs now; their session's end is not a surprise. */
let signingOut: string | null = null;

export function setSignOutPreparation(prepare: SignOutPreparation): void {
  prepareSignOut = prepare;
}

/** The user whose sign-out runs now, if any: work of theirs writes nothing meanwhile. */
export function userSigningOut(): string | null {
  return signingOut;
}

/** The previous user's work ending after a session that changed without a sign-out. */
let endingPreviousUser: Promise<void> = Promise.resolve();

/**
 * Settles once the previous user's work has ended (a recording stopped and saved under
 * that user's rules); the next user's work that would cross it waits for this.
 */
export function previousUserWorkEnded(): Promise<void> {
  return endingPreviousUser;
}

/**
 * Another way in (a password, a new account, a reset mail) leaves the target of an earlier
 * OAuth start that never came back without purpose: it must not steer a later link.
 */
function forgetOAuthTarget(): void {
  removeStored(OAUTH_NEXT_KEY);
}

function failure(set: (state: Partial<AuthState>) => void, error: unknown): AuthResult {
  const message = errorMessage(error, "Something went wrong. Try again.");
  set({ lastError: message });
  return { ok: false, error: message };
}

export const useAuthStore = create<AuthState>((set, get) => {
  /**
   * Follows the client's sign-in state from here on; once per page. A store that began
   * signed out without the client skips the client's first report of its session: that
   * report can arrive after the sign-in that loaded the client, and would undo it.
   */
  function follow(client: BackendClientType, { startedSignedOut = false } = {}): void {
    if (authSubscription) return;
    const { data } = client.auth.onAuthStateChange((event, session) => {
      if (startedSignedOut && event === "INITIAL_SESSION") return;
      onAuthStateChange(session);
    });
    authSubscription = data.subscription;
  }

  function onAuthStateChange(session: Session | null): void {
    const user = session?.user ?? null;
    const previous = get().user?.id ?? null;
    // A session that ended without the sign-out sequence (it expired, or another window or
    // the backend ended it) still ends the previous user's work, without asking; begun
    // before the next user's work, which waits for it (`previousUserWorkEnded`).
    if (previous && previous !== user?.id && previous !== signingOut) {
      endingPreviousUser = prepareSignOut({ userId: previous, ask: false }).then(
        () => undefined,
        (error: unknown) => console.warn("ending the previous user's work failed", errorMessage(error)),
      );
    }
    set({ session, user });
    // The signed-in user's keys that are not named by user go with every change of user.
    if (previous !== (user?.id ?? null)) removeStored(...USER_CLEARED_KEYS);
    if (user) {
      if (user.id === profileReadFor) return;
      profileReadFor = user.id;
      set({ profileError: null });
      // Backend calls from inside the auth callback would wait on the client's own lock.
      setTimeout(() => void get().refreshProfile(), 0);
    } else {
      profileReadFor = null;
      set({ profile: null, profileError: null });
    }
  }

  async function updateOwnProfile(columns: Record<string, unknown>): Promise<void> {
    const user = get().user;
    if (!user) return;
    const { error } = await (await loadBackendClient()).from("profiles").update(columns).eq("id", user.id);
    if (error) {
      set({ lastError: error.message });
      return;
    }
    await get().refreshProfile();
  }

  return {
    isInitialized: false,
    user: null,
    session: null,
    profile: null,
    profileError: null,
    lastError: null,

    init: async () => {
      // Claimed before the first await, so that a concurrent second call returns at once.
      if (initStarted || authSubscription) return;
      initStarted = true;
      // Signed out for certain: the sign-in form shows at once, and the state follows the
      // client from when a sign-in (or anything else) loads it.
      if (!mayStartSignedIn()) {
        set({ isInitialized: true });
        onBackendClientLoaded((client) => follow(client, { startedSignedOut: true }));
        return;
      }
      let client: BackendClientType;
      try {
        client = await loadBackendClient();
        const { data, error } = await client.auth.getSession();
        if (error) set({ lastError: error.message, isInitialized: true });
        else set({ session: data.session, user: data.session?.user ?? null, isInitialized: true });
      } catch (error) {
        set({ lastError: errorMessage(error), isInitialized: true });
        onBackendClientLoaded(follow);
        return;
      }
      const startUser = get().user;
      if (startUser) profileReadFor = startUser.id;
      follow(client);
      if (startUser) await get().refreshProfile();
    },

    refreshProfile: async () => {
      const user = get().user;
      if (!user) {
        set({ profile: null, profileError: null });
        return;
      }
      const client = await loadBackendClient();
      const { data, error } = await client.from("profiles").select("*").eq("id", user.id).maybeSingle();
      // A profile read for a user who has since signed out or changed is stale.
      if (get().user?.id !== user.id) return;
      if (error || !data) {
        set({ profile: null, lastError: error?.message ?? null, profileError: error?.message ?? NO_PROFILE });
      } else set({ profile: mapUserProfile(data as Record<string, unknown>), lastError: null, profileError: null });
    },

    setAccountType: (type) => updateOwnProfile({ account_type: type }),

    completeOnboarding: async () => {
      if (!get().user || get().profile?.onboardingCompletedAt) return;
      await updateOwnProfile({ onboarding_completed_at: new Date().toISOString() });
    },

    signUp: async ({ email, password, fullName }) => {
      set({ lastError: null });
      forgetOAuthTarget();
      const { data, error } = await (await loadBackendClient()).auth.signUp({
        email,
        password,
        options: {
          ...(fullName ? { data: { full_name: fullName } } : {}),
          emailRedirectTo: mailRedirect("/sign-in"),
        },
      });
      if (error) return failure(set, error);
      return { ok: true, needsEmailConfirmation: !data.session };
    },

    signIn: async ({ email, password }) => {
      set({ lastError: null });
      forgetOAuthTarget();
      const { error } = await (await loadBackendClient()).auth.signInWithPassword({ email, password });
      if (error) return failure(set, error);
      return { ok: true };
    },

    signInWithOAuth: async (provider, nextPath) => {
      set({ lastError: null });
      const next = safeNextPath(nextPath ?? "/");
      const scopes = provider === "azure" ? "openid email profile" : undefined;
      if (!isDesktopShell()) {
        const { error } = await (await loadBackendClient()).auth.signInWithOAuth({
          provider,
          options: { redirectTo: `${window.location.origin}${next}`, scopes },
        });
        return error ? failure(set, error) : { ok: true };
      }
      writeStored(OAUTH_NEXT_KEY, next);
      const { data, error } = await (await loadBackendClient()).auth.signInWithOAuth({
        provider,
        options: { redirectTo: OAUTH_DESKTOP_REDIRECT, skipBrowserRedirect: true, scopes },
      });
      if (error) return failure(set, error);
      if (!data?.url) return failure(set, "Couldn't start sign-in. Please try again.");
      try {
        await openExternal(data.url);
      } catch (error) {
        const shown = "Couldn't open your browser for sign-in.";
        set({ lastError: shown });
        return { ok: false, error: errorMessage(error, shown) };
      }
      return { ok: true };
    },

    signOut: async ({ ask = false } = {}) => {
      const userId = get().user?.id ?? null;
      if (userId && signingOut === userId) return false;
      // Held until the session is gone: the handler then knows this end was expected.
      signingOut = userId;
      try {
        if (userId) {
          let goOn = true;
          try {
            goOn = await prepareSignOut({ userId, ask });
          } catch (error) {
            console.warn("ending the user's work before sign-out failed", errorMessage(error));
          }
          if (!goOn) return false;
        }
        const { error } = await (await loadBackendClient()).auth.signOut();
        if (error) {
          // The backend could not be told (offline, say), and then the client keeps the
          // session; forget it here all the same, or it would come back on the next start.
          removeStored(BACKEND_SESSION_KEY, BACKEND_CODE_VERIFIER_KEY);
        }
        removeStored(...USER_CLEARED_KEYS);
        profileReadFor = null;
        set({ user: null, session: null, profile: null, profileError: null, lastError: null });
        return true;
      } finally {
        signingOut = null;
      }
    },

    resetPassword: async (email) => {
      set({ lastError: null });
      forgetOAuthTarget();
      const { error } = await (await loadBackendClient()).auth.resetPasswordForEmail(email, {
        redirectTo: mailRedirect("/reset-password"),
      });
      return error ? failure(set, error) : { ok: true };
    },

    resendVerification: async (email) => {
      set({ lastError: null });
      const { error } = await (await loadBackendClient()).auth.resend({
        type: "signup",
        email,
        options: { emailRedirectTo: mailRedirect("/sign-in") },
      });
      return error ? failure(set, error) : { ok: true };
    },
  };
});

/**
 * The signed-in user's profile as a read: loading until it is read, failed when it could
 * not be (a page that edits it must not show empty fields in its place), or the profile.
 */
export function useProfileRead(): { read: ReadOutcome<UserProfile>; retry: () => void } {
  const profile = useAuthStore((state) => state.profile);
  const error = useAuthStore((state) => state.profileError);
  const retry = useAuthStore((state) => state.refreshProfile);
  const read: ReadOutcome<UserProfile> = profile ? readReady(profile) : error ? readFailed(error) : readLoading;
  return { read, retry: () => void retry() };
}
