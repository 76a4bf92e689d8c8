import { useNavigate } from "react-router";
import { useGateNext } from "../../lib/gateNext";
import { useAuthStore } from "../../stores/authStore";
import { Badge, BrandWordmark, Button } from "../../ui";
import { AgreementForm } from "./AgreementForm";
import { useLegalGateTrigger } from "./legalGate";

/** Asks a signed-in user to accept the current version of every legal document. */
export function LegalAcceptancePage() {
  const navigate = useNavigate();
  const signOut = useAuthStore((state) => state.signOut);
  const bump = useLegalGateTrigger((state) => state.bump);
  const next = useGateNext();

  function agreed() {
    bump();
    navigate(next, { replace: true });
  }

  return (
    <div className="min-h-screen bg-background text-foreground">
      <div className="mx-auto flex w-full max-w-[640px] flex-col gap-6 px-6 py-8">
        <div className="flex items-center justify-between">
          <BrandWordmark height={24} className="w-auto" />
          <Button variant="ghost" size="sm" onClick={() => void signOut({ ask: true })}>
            Sign out
          </Button>
        </div>
        <header className="space-y-2">
          <Badge variant="outline">Updated terms</Badge>
          <h1 className="text-2xl font-semibold">Please review and accept to continue</h1>
          <p className="text-sm text-muted">
            Our agreements have changed since you last signed in — including a new beta-program acknowledgement. Tap any
            document to read the full text, then check the boxes to continue.
          </p>
        </header>
        <div role="note" className="rounded-lg border border-amber-500/40 bg-amber-500/10 p-4 text-sm">
          <div className="font-medium text-amber-300">Velmor is in early beta</div>
          <p className="mt-1 text-amber-100/80">
            You'll find bugs and rough edges. Don't use Velmor as the system of record for anything that matters — keep
            your own copies of important notes and documents.
          </p>
        </div>
        {/* A lost consent record stops the user here too, like a lost acceptance. */}
        <div>
          <AgreementForm context="reaccept" source="legal-acceptance" failureToast="error" onAgreed={agreed} />
        </div>
      </div>
    </div>
  );
}
