import { useEffect, useRef, useState, type FormEvent } from "react";
import { Toasts } from "../../stores/toastStore";
import { Button, Spinner } from "../../ui";
import { challengeAndVerifyFactor, enrollTotpFactor, removeUnverifiedFactors, type TotpEnrolment } from "./mfaFactors";
import { OtpInput } from "./OtpInput";
import { qrImageSrc } from "./qrImageSrc";
import { useCodeCheck } from "./useCodeCheck";

type Enrolment = { state: "loading" } | { state: "failed" } | { state: "ready"; factor: TotpEnrolment };

/** Sets up an authenticator app: scan (or type) the key, then prove it with a code. */
export function TotpSetup({ onDone }: { onDone: () => void }) {
  const [enrolment, setEnrolment] = useState<Enrolment>({ state: "loading" });
  const { code, setCode, checking, check } = useCodeCheck("Verification failed");
  // One enrolment per mount, even when the effect runs twice.
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      // An abandoned enrolment would otherwise stand in the way of this one.
      await removeUnverifiedFactors("totp");
      const enrolled = await enrollTotpFactor("Authenticator app");
      if (enrolled.ok) {
        setEnrolment({ state: "ready", factor: enrolled.data });
      } else {
        Toasts.error("Couldn't start setup", enrolled.error);
        setEnrolment({ state: "failed" });
      }
    })();
  }, []);

  function verify(event: FormEvent) {
    event.preventDefault();
    if (enrolment.state !== "ready") return;
    const { factorId } = enrolment.factor;
    void check((typed) => challengeAndVerifyFactor(factorId, typed), onDone);
  }

  if (enrolment.state === "loading") {
    return (
      <div className="flex justify-center py-10">
        <Spinner className="h-5 w-5 text-muted" />
      </div>
    );
  }
  if (enrolment.state === "failed") {
    return <p className="py-6 text-center text-sm text-muted">Couldn't load the QR code. Reopen this screen to retry.</p>;
  }
  const { factor } = enrolment;
  return (
    <form className="space-y-4" onSubmit={verify}>
      <p className="text-sm text-muted">
        Scan this with an authenticator app (Google Authenticator, 1Password, Authy), then enter the 6-digit code it shows.
      </p>
      <img
        src={qrImageSrc(factor.qrCode)}
        alt="Authenticator QR code"
        className="mx-auto h-44 w-44 rounded-lg bg-white p-2"
      />
      <div className="text-center">
        <div className="text-xs text-muted">Or enter this key manually</div>
        <code className="mt-1 block select-all break-all font-mono text-sm" data-testid="totp-secret">
          {factor.secret}
        </code>
      </div>
      <OtpInput value={code} onChange={setCode} />
      <Button type="submit" className="w-full" disabled={code.length !== 6 || checking}>
        {checking && <Spinner className="mr-2" />}
        Verify &amp; turn on
      </Button>
    </form>
  );
}
