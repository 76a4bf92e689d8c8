import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { useAuthStore } from "../../../stores/authStore";
import { Button } from "../../../ui";
import { AuthErrorBox } from "../AuthErrorBox";
import { AuthLayout } from "../AuthLayout";
import { classifyAuthError, type ClassifiedAuthError } from "../classifyAuthError";
import { EmailField, Field } from "../Field";
import { OAuthButtons, OrDivider } from "../OAuthButtons";
import { MIN_PASSWORD_LENGTH, newPasswordProblem } from "../passwordRules";
import { useExclusiveAction } from "../useExclusiveAction";

export function SignUpPage() {
  const navigate = useNavigate();
  const signUp = useAuthStore((state) => state.signUp);
  const [fullName, setFullName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [localError, setLocalError] = useState<string | null>(null);
  const [error, setError] = useState<ClassifiedAuthError | null>(null);
  const [busy, runExclusive] = useExclusiveAction();

  const mismatch = confirmation !== "" && confirmation !== password;

  function editPassword(setter: (value: string) => void, value: string) {
    setter(value);
    setLocalError(null);
    setError(null);
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    void runExclusive(async () => {
      const problem = newPasswordProblem(password, confirmation);
      if (problem) {
        setLocalError(problem);
        return;
      }
      const result = await signUp({ email, password, fullName: fullName.trim() || undefined });
      if (!result.ok) {
        setError(classifyAuthError(result.error));
        return;
      }
      if (result.needsEmailConfirmation) void navigate(`/verify-email?email=${encodeURIComponent(email)}`);
      else void navigate("/onboarding");
    });
  }

  return (
    <AuthLayout
      title="Create your account"
      footer={
        <>
          Already have an account?{" "}
          <Link to="/sign-in" className="text-accent hover:underline">
            Sign in
          </Link>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <OAuthButtons onError={(text) => setError(classifyAuthError(text))} />
        <OrDivider label="or email" />
        <form onSubmit={submit} className="flex flex-col gap-3">
          <Field
            label="Full name"
            required
            autoComplete="name"
            placeholder="Ada Lovelace"
            value={fullName}
            onChange={(event) => setFullName(event.target.value)}
          />
          <EmailField value={email} onChange={setEmail} />
          <Field
            label="Password"
            type="password"
            required
            autoComplete="new-password"
            placeholder="At least 12 characters"
            minLength={MIN_PASSWORD_LENGTH}
            value={password}
            onChange={(event) => editPassword(setPassword, event.target.value)}
          />
          <Field
            label="Confirm password"
            type="password"
            required
            autoComplete="new-password"
            placeholder="Re-enter password"
            minLength={MIN_PASSWORD_LENGTH}
            value={confirmation}
            onChange={(event) => editPassword(setConfirmation, event.target.value)}
            hint={mismatch ? "Passwords don't match." : null}
          />
          <Button type="submit" variant="accent" disabled={busy}>
            {busy ? "Creating account…" : "Create account"}
          </Button>
        </form>
        {localError && <AuthErrorBox message={localError} />}
        {error && (
          <AuthErrorBox message={error.message}>
            {error.kind === "user_already_registered" && (
              <Link to="/sign-in" className="font-medium hover:underline">
                Sign in instead →
              </Link>
            )}
            {error.kind === "weak_password" && (
              <p>Use a longer password — at least 12 characters with a mix of letters and numbers.</p>
            )}
          </AuthErrorBox>
        )}
        <p className="text-center text-xs text-muted">
          By creating an account you agree to our Terms of Service and Acceptable Use Policy.
        </p>
      </div>
    </AuthLayout>
  );
}
