import { useRef, useState } from "react";
import { useAuthStore, type OAuthProvider } from "../../stores/authStore";
import { Button, Spinner } from "../../ui";

function GoogleLogo() {
  return (
    <svg viewBox="0 0 24 24" className="h-4 w-4" aria-hidden>
      <path fill="#EA4335" d="M12 10.2v3.9h5.4c-.2 1.3-1.6 3.8-5.4 3.8-3.3 0-5.9-2.7-5.9-6s2.6-6 5.9-6c1.9 0 3.1.8 3.8 1.5l2.6-2.5C16.8 3.4 14.6 2.4 12 2.4 6.7 2.4 2.4 6.7 2.4 12s4.3 9.6 9.6 9.6c5.5 0 9.2-3.9 9.2-9.4 0-.6-.1-1.1-.2-1.6H12z" />
    </svg>
  );
}

function MicrosoftLogo() {
  return (
    <svg viewBox="0 0 24 24" className="h-4 w-4" aria-hidden>
      <path fill="#F25022" d="M2 2h9.5v9.5H2z" />
      <path fill="#7FBA00" d="M12.5 2H22v9.5h-9.5z" />
      <path fill="#00A4EF" d="M2 12.5h9.5V22H2z" />
      <path fill="#FFB900" d="M12.5 12.5H22V22h-9.5z" />
    </svg>
  );
}

export interface OAuthButtonsProps {
  /** Path to open after sign-in. */
  next?: string;
  /** Receives the failure text of a start that did not work. */
  onError: (error: string) => void;
}

/** "Continue with Google" and "Continue with Microsoft"; one start at a time. */
export function OAuthButtons({ next, onError }: OAuthButtonsProps) {
  const signInWithOAuth = useAuthStore((state) => state.signInWithOAuth);
  const [pending, setPending] = useState<OAuthProvider | null>(null);
  const running = useRef(false);

  async function start(provider: OAuthProvider) {
    if (running.current) return;
    running.current = true;
    setPending(provider);
    try {
      const result = await signInWithOAuth(provider, next);
      if (!result.ok) onError(result.error);
    } finally {
      running.current = false;
      setPending(null);
    }
  }

  return (
    <div className="flex flex-col gap-2">
      <Button variant="outline" disabled={pending !== null} onClick={() => void start("google")}>
        {pending === "google" ? <Spinner /> : <GoogleLogo />}
        Continue with Google
      </Button>
      <Button variant="outline" disabled={pending !== null} onClick={() => void start("azure")}>
        {pending === "azure" ? <Spinner /> : <MicrosoftLogo />}
        Continue with Microsoft
      </Button>
    </div>
  );
}

export function OrDivider({ label }: { label: string }) {
  return (
    <div className="flex items-center gap-3 text-xs text-muted">
      <span className="h-px flex-1 bg-border" />
      {label}
      <span className="h-px flex-1 bg-border" />
    </div>
  );
}
