import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { gatePagePath, useGateNext } from "../../lib/gateNext";
import { useRead } from "../../lib/read";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { BrandMark, Button, ReadView, Spinner } from "../../ui";
import { challengeAndVerifyFactor, listMfaFactors } from "./mfaFactors";
import { MfaPageFrame } from "./MfaPageFrame";
import { useMfaGateTrigger } from "./mfaGateTrigger";
import { OtpInput } from "./OtpInput";
import { maskPhone } from "./phone";
import { getPhoneFactor, sendSmsCode, verifySmsCode } from "./smsFactor";
import { useCodeCheck } from "./useCodeCheck";

export type MfaMethod = { kind: "sms"; phone: string } | { kind: "totp"; factorId: string };

/**
 * The account's methods: text message first, then the first verified authenticator. Either
 * read failing fails the whole: taken for "no method", it would send the user to set-up,
 * which sends them back here.
 */
async function loadMethods(): Promise<MfaMethod[]> {
  const [phone, factors] = await Promise.all([getPhoneFactor(), listMfaFactors()]);
  if (!factors.ok) throw new Error(factors.error);
  const methods: MfaMethod[] = [];
  if (phone) methods.push({ kind: "sms", phone });
  const totp = factors.data.totp[0];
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
  const next = useGateNext();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const { read, retry } = useRead(userId, loadMethods);
  const methods = read.state === "ready" ? read.data : null;
  const [chosen, setSelected] = useState<MfaMethod | null>(null);
  // The chosen method while it is one of those read, else the first one read.
  const selected = chosen && methods?.includes(chosen) ? chosen : (methods?.[0] ?? null);
  const { code, setCode, checking, check } = useCodeCheck("That code didn't work");
  const [sending, setSending] = useState(false);
  // The phone the last automatic code went to: one code per selected phone.
  const lastSentTo = useRef<string | null>(null);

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
      navigate(next, { replace: true });
    });
  }

  const lead =
    read.state === "loading"
      ? "Loading your verification methods…"
      : read.state === "failed"
        ? null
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
      <ReadView
        read={read}
        failureTitle="Couldn't load your verification methods."
        retry={retry}
        loading={
          <div className="flex justify-center py-6">
            <Spinner className="h-5 w-5 text-muted" />
          </div>
        }
      >
        {(methods) =>
          selected === null ? (
            <div className="space-y-4 text-center">
              <p className="text-sm text-muted">No verification method is set up on this account.</p>
              <Button className="w-full" onClick={() => navigate(gatePagePath("/mfa/setup", { pathname: next }), { replace: true })}>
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
          )
        }
      </ReadView>
    </MfaPageFrame>
  );
}
