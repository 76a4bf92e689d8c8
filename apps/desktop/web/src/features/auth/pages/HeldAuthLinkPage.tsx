import { useEffect } from "react";
import { Navigate, useNavigate } from "react-router";
import { useAuthStore } from "../../../stores/authStore";
import { Button, SplashScreen } from "../../../ui";
import { AuthLayout } from "../AuthLayout";
import { signOutAndFollowHeldLink } from "../deepLinks";
import { useHeldAuthLink } from "../heldAuthLink";
import { useExclusiveAction } from "../useExclusiveAction";

/**
 * A sign-in link (a password reset above all) that arrived while someone is signed in: it
 * may be for another account, so it is followed only once the signed-in user signed out.
 */
export function HeldAuthLinkPage() {
  const navigate = useNavigate();
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const email = useAuthStore((state) => state.user?.email ?? null);
  const signedIn = useAuthStore((state) => state.user !== null);
  const link = useHeldAuthLink((state) => state.link);
  const following = useHeldAuthLink((state) => state.following);
  const drop = useHeldAuthLink((state) => state.drop);
  const [busy, runExclusive] = useExclusiveAction();
  // A followed link is let go with its page: dropped before the page has left, it would
  // send the user to "/" in place of the link's own target.
  useEffect(() => () => {
    if (useHeldAuthLink.getState().following) drop();
  }, [drop]);

  if (!isInitialized) return <SplashScreen />;
  // The page leaves once the link's code was exchanged.
  if (following) return <SplashScreen />;
  if (!link) return <Navigate to="/" replace />;

  const follow = () => void runExclusive(() => signOutAndFollowHeldLink((path) => void navigate(path, { replace: true })));
  const isReset = link.target.split(/[?#]/)[0] === "/reset-password";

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
    <AuthLayout
      title="You're already signed in"
      description={
        <>
          Signed in as <strong>{email ?? "another account"}</strong>.
        </>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        <p>
          {isReset ? "This password-reset link" : "This sign-in link"} may be for another account. Sign out first to use
          it; it then opens for the account it was sent to.
        </p>
        <Button variant="accent" disabled={busy} onClick={follow}>
          {busy ? "Signing out…" : "Sign out and continue"}
        </Button>
        <Button
          variant="outline"
          disabled={busy}
          onClick={() => {
            drop();
            void navigate("/", { replace: true });
          }}
        >
          Stay signed in
        </Button>
      </div>
    </AuthLayout>
  );
}
