import { useEffect, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { useAuthStore } from "../../../stores/authStore";
import { Button, SplashScreen } from "../../../ui";
import { AuthLayout } from "../AuthLayout";
import { signOutAndFollowHeldLink, signOutForANewLink } from "../deepLinks";
import { deviceHoldsProofFor, isResetLink, useHeldAuthLink } from "../heldAuthLink";
import { useExclusiveAction } from "../useExclusiveAction";

/**
 * A sign-in link (a password reset above all) that arrived while someone is signed in: it
 * may be for another account, so it is followed only once the signed-in user signed out.
 * A link this device can no longer complete (its proof went with a later sign-in or token
 * refresh) signs nobody out: the page says so and offers a new link.
 */
export function HeldAuthLinkPage() {
  const navigate = useNavigate();
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const email = useAuthStore((state) => state.user?.email ?? null);
  const signedIn = useAuthStore((state) => state.user !== null);
  const link = useHeldAuthLink((state) => state.link);
  const following = useHeldAuthLink((state) => state.following);
  const lettingGo = useHeldAuthLink((state) => state.lettingGo);
  const drop = useHeldAuthLink((state) => state.drop);
  const [busy, runExclusive] = useExclusiveAction();
  // The proof lives in the backend client's storage, not in a store: read at every render,
  // and once more when the user answers (a refresh may have taken it meanwhile).
  const [, proofChecked] = useState(0);
  // A followed link, or one let go for a new one, goes with its page: dropped before the
  // page has left, it would send the user to "/" in place of the page they are bound for.
  useEffect(() => () => {
    const { following: followed, lettingGo: letGo } = useHeldAuthLink.getState();
    if (followed || letGo) drop();
  }, [drop]);

  if (!isInitialized) return <SplashScreen />;
  // The page leaves once the link's code was exchanged, or for a new link's page.
  if (following || lettingGo) return <SplashScreen />;
  if (!link) return <Navigate to="/" replace />;

  const go = (path: string) => void navigate(path, { replace: true });
  const follow = () =>
    void runExclusive(async () => {
      if ((await signOutAndFollowHeldLink(go)) === "no proof") proofChecked((count) => count + 1);
    });
  const askForANewLink = () => void runExclusive(() => signOutForANewLink(go));
  const stay = () => {
    drop();
    go("/");
  };
  const isReset = isResetLink(link);
  const kind = isReset ? "password-reset link" : "sign-in link";
  const signedInAs = (
    <>
      Signed in as <strong>{email ?? "another account"}</strong>.
    </>
  );

  if (!deviceHoldsProofFor(link)) {
    return (
      <AuthLayout title="This link can't be used here" description={signedIn ? signedInAs : undefined}>
        <div className="flex flex-col gap-3 text-sm">
          <p>
            This device no longer holds what's needed to finish this {kind}, so it can't be used here.
            {signedIn ? " Nobody was signed out." : ""}
          </p>
          <Button variant="accent" disabled={busy} onClick={askForANewLink}>
            {isReset
              ? signedIn
                ? "Sign out and request a new link"
                : "Request a new link"
              : signedIn
                ? "Sign out and sign in again"
                : "Sign in"}
          </Button>
          {signedIn && (
            <Button variant="outline" disabled={busy} onClick={stay}>
              Stay signed in
            </Button>
          )}
        </div>
      </AuthLayout>
    );
  }

  if (!signedIn) {
    return (
      <AuthLayout title="Open this link">
        <Button variant="accent" className="w-full" disabled={busy} onClick={follow}>
          Continue
        </Button>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout title="You're already signed in" description={signedInAs}>
      <div className="flex flex-col gap-3 text-sm">
        <p>
          {isReset ? "This password-reset link" : "This sign-in link"} may be for another account. Sign out first to use
          it; it then opens for the account it was sent to.
        </p>
        <Button variant="accent" disabled={busy} onClick={follow}>
          {busy ? "Signing out…" : "Sign out and continue"}
        </Button>
        <Button variant="outline" disabled={busy} onClick={stay}>
          Stay signed in
        </Button>
      </div>
    </AuthLayout>
  );
}
