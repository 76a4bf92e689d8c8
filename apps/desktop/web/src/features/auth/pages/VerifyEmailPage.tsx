import { useState } from "react";
import { Navigate, useNavigate, useSearchParams } from "react-router";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button } from "../../../ui";
import { AuthLayout } from "../AuthLayout";

export function VerifyEmailPage() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const email = params.get("email") ?? "";
  const user = useAuthStore((state) => state.user);
  const resendVerification = useAuthStore((state) => state.resendVerification);
  const [busy, setBusy] = useState(false);

  if (user) return <Navigate to="/" replace />;

  async function resend() {
    if (!email) {
      Toasts.error("Missing email", "Sign up again to get a verification link.");
      return;
    }
    setBusy(true);
    const result = await resendVerification(email);
    setBusy(false);
    if (result.ok) Toasts.success("Sent", "Check your inbox.");
    else Toasts.error("Couldn't resend", result.error);
  }

  return (
    <AuthLayout title="Verify your email" description="Click the link we just sent to finish setting up Velmor.">
      <div className="flex flex-col gap-3 text-sm">
        {email ? (
          <p>
            We emailed a verification link to <strong>{email}</strong>.
          </p>
        ) : (
          <p>We emailed a verification link to your address.</p>
        )}
        <p className="text-muted">Click the link from your email app, then return here.</p>
        <Button variant="outline" disabled={busy} onClick={() => void resend()}>
          Resend email
        </Button>
        <Button variant="accent" onClick={() => void navigate("/sign-in")}>
          I verified — sign in
        </Button>
      </div>
    </AuthLayout>
  );
}
