import { useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { Badge, BrandWordmark, Button, Spinner } from "../../ui";
import { LegalDocumentCards, allLegalDocumentsTicked, type LegalTicks } from "./LegalDocumentCards";
import { legalConsentLabels, legalDocuments } from "./legalDocuments";
import { useLegalGateTrigger } from "./legalGate";
import { recordAgreement } from "./legalRecords";

/** Asks a signed-in user to accept the current version of every legal document. */
export function LegalAcceptancePage() {
  const navigate = useNavigate();
  const signOut = useAuthStore((state) => state.signOut);
  const bump = useLegalGateTrigger((state) => state.bump);
  const [ticks, setTicks] = useState<LegalTicks>({});
  const [saving, setSaving] = useState(false);

  async function agree() {
    setSaving(true);
    try {
      // Throws when either record is lost, the consent attestation included: an agreement
      // the backend never kept must not let the user in as if it had.
      await recordAgreement({
        types: legalDocuments.map((document) => document.type),
        context: "reaccept",
        consentText: legalConsentLabels.recording_consent_notice,
        source: "legal-acceptance",
      });
    } catch (error) {
      Toasts.error("Couldn't record your agreement", errorMessage(error));
      setSaving(false);
      return;
    }
    bump();
    navigate("/", { replace: true });
  }

  return (
    <div className="min-h-screen bg-background text-foreground">
      <div className="mx-auto flex w-full max-w-[640px] flex-col gap-6 px-6 py-8">
        <div className="flex items-center justify-between">
          <BrandWordmark height={24} className="w-auto" />
          <Button variant="ghost" size="sm" onClick={() => void signOut()}>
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
        <LegalDocumentCards
          ticks={ticks}
          disabled={saving}
          onTick={(type, ticked) => setTicks((current) => ({ ...current, [type]: ticked }))}
        />
        <footer className="flex items-center justify-between gap-4">
          <p className="text-xs text-muted">Your acceptance is logged with a timestamp.</p>
          <Button onClick={() => void agree()} disabled={!allLegalDocumentsTicked(ticks) || saving}>
            {saving && <Spinner className="mr-2" />}
            Agree and continue
          </Button>
        </footer>
      </div>
    </div>
  );
}
