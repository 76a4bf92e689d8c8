import { useState, type FormEvent } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { safeNextPath } from "../../../lib/safeNextPath";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button } from "../../../ui";
import { AuthErrorBox } from "../AuthErrorBox";
import { AuthLayout } from "../AuthLayout";
import { classifyAuthError, type ClassifiedAuthError } from "../classifyAuthError";
import { EmailField, Field } from "../Field";
import { OAuthButtons, OrDivider } from "../OAuthButtons";
import { useExclusiveAction } from "../useExclusiveAction";

export function SignInPage() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const redirectTarget = safeNextPath(params.get("redirect"));
  const signIn = useAuthStore((state) => state.signIn);
  const resendVerification = useAuthStore((state) => state.resendVerification);

  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState<ClassifiedAuthError | null>(null);
  const [busy, runExclusive] = useExclusiveAction();
  const [resending, setResending] = useState(false);

  function submit(event: FormEvent) {
    event.preventDefault();
    void runExclusive(async () => {
      const result = await signIn({ email, password });
      if (!result.ok) {
        setError(classifyAuthError(result.error));
        return;
      }
      Toasts.success("Signed in", "Welcome back");
      void navigate(redirectTarget);
    });
  }

  async function resend() {
    setResending(true);
    const result = await resendVerification(email);
    setResending(false);
    if (result.ok) Toasts.success("Verification email sent", "Check your inbox.");
    else setError(classifyAuthError(result.error));
  }

  return (
    <AuthLayout
      title="Sign in to Velmor"
      description="Your calm AI companion for meetings and CRM."
      footer={
        <>
          New here?{" "}
          <Link to="/sign-up" className="text-accent hover:underline">
            Create an account
          </Link>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <OAuthButtons next={redirectTarget} onError={(text) => setError(classifyAuthError(text))} />
        <Button variant="ghost" onClick={() => void navigate("/sso")}>
          Single sign-on (SSO)
        </Button>
        <OrDivider label="or email" />
        <form onSubmit={submit} className="flex flex-col gap-3">
          <EmailField
            value={email}
            onChange={(value) => {
              setEmail(value);
              setError(null);
            }}
          />
          <Field
            label="Password"
            type="password"
            required
            autoComplete="current-password"
            placeholder="••••••••"
            value={password}
            onChange={(event) => {
              setPassword(event.target.value);
              setError(null);
            }}
            aside={
              <Link to="/forgot-password" className="text-xs text-accent hover:underline">
                Forgot password?
              </Link>
            }
          />
          <Button type="submit" variant="accent" disabled={busy}>
            {busy ? "Signing in…" : "Sign in"}
          </Button>
        </form>
        {error && (
          <AuthErrorBox message={error.message}>
            {error.kind === "email_not_confirmed" && email && (
              <Button variant="outline" size="sm" disabled={resending} onClick={() => void resend()}>
                {resending ? "Sending…" : "Resend verification email"}
              </Button>
            )}
            {error.kind === "user_already_registered" && (
              <Link to="/sign-in" className="font-medium hover:underline">
                Sign in instead →
              </Link>
            )}
          </AuthErrorBox>
        )}
      </div>
    </AuthLayout>
  );
}
