import { useState, type FormEvent } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button } from "../../../ui";
import { AuthErrorBox } from "../AuthErrorBox";
import { AuthLayout } from "../AuthLayout";
import { classifyAuthError, type ClassifiedAuthError } from "../classifyAuthError";
import { EmailField } from "../Field";
import { useExclusiveAction } from "../useExclusiveAction";

export function ForgotPasswordPage() {
  const navigate = useNavigate();
  const resetPassword = useAuthStore((state) => state.resetPassword);
  // A link that could not be used here may name its address: the new one goes to it.
  const [params] = useSearchParams();
  const [email, setEmail] = useState(params.get("email") ?? "");
  const [sent, setSent] = useState(false);
  const [busy, runExclusive] = useExclusiveAction();
  const [error, setError] = useState<ClassifiedAuthError | null>(null);

  function submit(event: FormEvent) {
    event.preventDefault();
    void runExclusive(async () => {
      const result = await resetPassword(email);
      if (result.ok) setSent(true);
      else setError(classifyAuthError(result.error));
    });
  }

  async function resend() {
    const result = await resetPassword(email);
    if (result.ok) Toasts.info("Resent", "Check your inbox again");
    else setError(classifyAuthError(result.error));
  }

  const footer = (
    <Link to="/sign-in" className="text-accent hover:underline">
      Back to sign in
    </Link>
  );

  if (sent) {
    return (
      <AuthLayout title="Check your email" description="If an account exists, a reset link is on its way." footer={footer}>
        <div className="flex flex-col gap-3 text-sm">
          <p>
            We sent a link to <strong>{email}</strong>.
          </p>
          <p className="text-muted">
            Didn't get it? Check spam or{" "}
            <button type="button" className="text-accent hover:underline" onClick={() => void resend()}>
              resend
            </button>
            .
          </p>
          {error && <AuthErrorBox message={error.message} />}
        </div>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout title="Reset your password" description="We'll send a reset link to your email." footer={footer}>
      <form onSubmit={submit} className="flex flex-col gap-3">
        <EmailField
          value={email}
          onChange={(value) => {
            setEmail(value);
            setError(null);
          }}
        />
        <Button type="submit" variant="accent" disabled={busy}>
          {busy ? "Sending…" : "Send reset link"}
        </Button>
        <Button variant="ghost" onClick={() => void navigate("/sign-in")}>
          Cancel
        </Button>
        {error && <AuthErrorBox message={error.message} />}
      </form>
    </AuthLayout>
  );
}
