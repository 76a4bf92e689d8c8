import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { BrandMark, Button, Spinner } from "../../ui";
import { challengeAndVerifyFactor, listMfaFactors } from "./mfaFactors";
import { MfaPageFrame } from "./MfaPageFrame";
import { useMfaGateTrigger } from "./mfaGateTrigger";
import { OtpInput } from "./OtpInput";
import { maskPhone } from "./phone";
import { getPhoneFactor, sendSmsCode, verifySmsCode } from "./smsFactor";
import { useCodeCheck } from "./useCodeCheck";

export type MfaMethod = { kind: "sms"; phone: string } | { kind: "totp"; factorId: string };

/** The account's methods: text message first, then the first verified authenticator. */
async function loadMethods(): Promise<MfaMethod[]> {
  const [phone, factors] = await Promise.all([getPhoneFactor(), listMfaFactors()]);
  const methods: MfaMethod[] = [];
  if (phone) methods.push({ kind: "sms", phone });
  const totp = factors.ok ? factors.data.totp[0] : undefined;
  if (totp) methods.push({ kind: "totp", factorId: totp.id });
  return methods;
}

function methodLabel(method: MfaMethod): string {
  return method.kind === "sms" ? `Text message to ${maskPhone(method.phone)}` : "Authenticator app";
}

/** The second step of a sign-in: a code by text message or from the authenticator app. */
export function MfaChallengePage() {
  const navigate = useNavigate();
  const bump = useMfaGateTrigger((state) => state.bump);
  const [methods, setMethods] = useState<MfaMethod[] | null>(null);
  // A failed read of the methods must not look like "no method": that would offer set-up.
  const [loadFailed, setLoadFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [selected, setSelected] = useState<MfaMethod | null>(null);
  const { code, setCode, checking, check } = useCodeCheck("That code didn't work");
  const [sending, setSending] = useState(false);
  // The phone the last automatic code went to: one code per selected phone.
  const lastSentTo = useRef<string | null>(null);

  useEffect(() => {
    let current = true;
    setLoadFailed(false);
    loadMethods().then(
      (loaded) => {
        if (!current) return;
        setMethods(loaded);
        setSelected(loaded[0] ?? null);
      },
      (error: unknown) => {
        if (!current) return;
        setLoadFailed(true);
        Toasts.error("Couldn't load your verification methods", errorMessage(error));
      },
    );
    return () => {
      current = false;
    };
  }, [attempt]);

  async function send() {
    setSending(true);
    const sent = await sendSmsCode();
    setSending(false);
    if (!sent.ok) Toasts.error("Couldn't send the code", sent.error);
  }

  useEffect(() => {
    if (selected?.kind !== "sms" || selected.phone === lastSentTo.current) return;
    lastSentTo.current = selected.phone;
    void send();
  }, [selected]);

  function verify(event: FormEvent) {
    event.preventDefault();
    const method = selected;
    if (!method) return;
    const run = (typed: string) =>
      method.kind === "sms" ? verifySmsCode(typed) : challengeAndVerifyFactor(method.factorId, typed);
    void check(run, () => {
      bump();
      navigate("/", { replace: true });
    });
  }

  const lead =
    methods === null
      ? "Loading your verification methods…"
      : selected?.kind === "sms"
        ? `Enter the 6-digit code we texted to ${maskPhone(selected.phone)}.`
        : selected?.kind === "totp"
          ? "Enter the 6-digit code from your authenticator app."
          : null;

  return (
    <MfaPageFrame
      width="max-w-[24rem]"
      heading={
        <header className="flex flex-col items-center gap-2 text-center">
          <BrandMark size={32} />
          <h1 className="text-xl font-semibold">Verify it's you</h1>
          {lead && <p className="text-sm text-muted">{lead}</p>}
        </header>
      }
    >
      {methods === null && loadFailed ? (
        <div className="space-y-4 text-center">
          <p className="text-sm text-muted">Couldn't load your verification methods.</p>
          <Button className="w-full" onClick={() => setAttempt((count) => count + 1)}>
            Try again
          </Button>
        </div>
      ) : methods === null ? (
        <div className="flex justify-center py-6">
          <Spinner className="h-5 w-5 text-muted" />
        </div>
      ) : selected === null ? (
        <div className="space-y-4 text-center">
          <p className="text-sm text-muted">No verification method is set up on this account.</p>
          <Button className="w-full" onClick={() => navigate("/mfa/setup", { replace: true })}>
            Set up two-step verification
          </Button>
        </div>
      ) : (
        <form className="space-y-3" onSubmit={verify}>
          <OtpInput value={code} onChange={setCode} />
          <Button
            type="submit"
            className="w-full"
            disabled={code.length !== 6 || checking || (selected.kind === "sms" && sending)}
          >
            {checking && <Spinner className="mr-2" />}
            Verify
          </Button>
          {selected.kind === "sms" && (
            <Button type="button" variant="ghost" size="sm" className="w-full" disabled={sending} onClick={() => void send()}>
              {sending ? "Sending…" : "Resend code"}
            </Button>
          )}
          {methods.length > 1 && (
            <div className="space-y-2 border-t border-border pt-3">
              <div className="text-xs text-muted">Use a different method</div>
              {methods
                .filter((method) => method !== selected)
                .map((method) => (
                  <Button
                    key={method.kind}
                    type="button"
                    variant="outline"
                    size="sm"
                    className="w-full"
                    onClick={() => {
                      setSelected(method);
                      setCode("");
                    }}
                  >
                    {methodLabel(method)}
                  </Button>
                ))}
            </div>
          )}
        </form>
      )}
    </MfaPageFrame>
  );
}
