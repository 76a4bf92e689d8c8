import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { BackendClient } from "../../../backend/client";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button, Spinner } from "../../../ui";
import { AuthErrorBox } from "../AuthErrorBox";
import { AuthLayout } from "../AuthLayout";
import { Field } from "../Field";
import { MIN_PASSWORD_LENGTH, newPasswordProblem } from "../passwordRules";
import { useExclusiveAction } from "../useExclusiveAction";

/** Reached from the reset e-mail; the backend client has turned the link into a session. */
export function ResetPasswordPage() {
  const navigate = useNavigate();
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const session = useAuthStore((state) => state.session);
  const email = useAuthStore((state) => state.user?.email ?? null);
  const lastError = useAuthStore((state) => state.lastError);
  const signOut = useAuthStore((state) => state.signOut);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, runExclusive] = useExclusiveAction();

  if (!isInitialized) {
    return (
      <AuthLayout title="Reset your password" description="Loading…">
        <div className="flex justify-center">
          <Spinner className="h-5 w-5" />
        </div>
      </AuthLayout>
    );
  }

  if (!session) {
    return (
      <AuthLayout
        title="Link invalid"
        description="This reset link is no longer valid."
        footer={
          <Link to="/forgot-password" className="text-accent hover:underline">
            Request a new link
          </Link>
        }
      >
        <AuthErrorBox
          message={
            lastError
              ? "This reset link is invalid or expired. Request a new one from the forgot-password page."
              : "Reset links expire after 60 minutes. Request a new one and try again."
          }
        />
      </AuthLayout>
    );
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    void runExclusive(async () => {
      const problem = newPasswordProblem(password, confirmation);
      if (problem) {
        setError(problem);
        return;
      }
      const { error: failed } = await BackendClient.auth.updateUser({ password });
      if (failed) {
        setError(failed.message);
        return;
      }
      await signOut();
      Toasts.success("Password updated", "Sign in with your new password.");
      void navigate("/sign-in", { replace: true });
    });
  }

  return (
    <AuthLayout title="Set a new password" description="Pick something strong — at least 12 characters.">
      <form onSubmit={submit} className="flex flex-col gap-3">
        {/* Whose password this is: the session may not be the one the user thinks of. */}
        {email && (
          <p className="text-sm">
            This changes the password of <strong>{email}</strong>.
          </p>
        )}
        <Field
          label="New password"
          type="password"
          required
          autoComplete="new-password"
          placeholder="At least 12 characters"
          minLength={MIN_PASSWORD_LENGTH}
          value={password}
          onChange={(event) => {
            setPassword(event.target.value);
            setError(null);
          }}
        />
        <Field
          label="Confirm new password"
          type="password"
          required
          autoComplete="new-password"
          placeholder="Re-enter to confirm"
          minLength={MIN_PASSWORD_LENGTH}
          value={confirmation}
          onChange={(event) => {
            setConfirmation(event.target.value);
            setError(null);
          }}
        />
        <Button type="submit" variant="accent" disabled={busy}>
          {busy ? "Updating…" : "Update password"}
        </Button>
        <p className="text-xs text-muted">We'll sign you out everywhere after the update so you can sign in fresh.</p>
        {error && <AuthErrorBox message={error} />}
      </form>
    </AuthLayout>
  );
}
