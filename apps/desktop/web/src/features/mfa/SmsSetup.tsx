import { useState, type FormEvent } from "react";
import { Toasts } from "../../stores/toastStore";
import { Button, Input, Label, Spinner } from "../../ui";
import { OtpInput } from "./OtpInput";
import { parsePhone } from "./phone";
import { sendSmsCode, verifySmsCode } from "./smsFactor";
import { useCodeCheck } from "./useCodeCheck";

/** Sets up text-message codes: confirm a mobile number with the code texted to it. */
export function SmsSetup({ onDone }: { onDone: () => void }) {
  const [typed, setTyped] = useState("");
  const [phone, setPhone] = useState<string | null>(null);
  const { code, setCode, checking, check } = useCodeCheck("Verification failed");
  const [sending, setSending] = useState(false);

  async function send(event: FormEvent) {
    event.preventDefault();
    if (sending) return;
    const number = parsePhone(typed);
    if (!number) {
      Toasts.error("Check the number", "Enter a valid mobile number — US numbers can be just the 10 digits.");
      return;
    }
    setSending(true);
    const sent = await sendSmsCode(number);
    setSending(false);
    if (!sent.ok) {
      Toasts.error("Couldn't send the code", sent.error);
      return;
    }
    setPhone(number);
    Toasts.info("Code sent", `We texted a code to ${number}.`);
  }

  function verify(event: FormEvent) {
    event.preventDefault();
    if (phone) void check((typed) => verifySmsCode(typed, phone), onDone);
  }

  if (phone === null) {
    return (
      <form className="space-y-3" onSubmit={(event) => void send(event)}>
        <p className="text-sm text-muted">We'll text a 6-digit code to confirm your number, then again each time you sign in.</p>
        <div className="space-y-1.5">
          <Label htmlFor="mfa-phone">Mobile number</Label>
          <Input
            id="mfa-phone"
            type="tel"
            inputMode="tel"
            autoComplete="tel"
            placeholder="(555) 123-4567"
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
          />
          <p className="text-xs text-muted">
            US/Canada: just the 10 digits. International: start with your country code (e.g. +44…).
          </p>
        </div>
        <Button type="submit" className="w-full" disabled={sending}>
          {sending && <Spinner className="mr-2" />}
          Send code
        </Button>
      </form>
    );
  }

  return (
    <form className="space-y-3" onSubmit={verify}>
      <p className="text-sm text-muted">Enter the 6-digit code we texted you.</p>
      <OtpInput value={code} onChange={setCode} />
      <Button type="submit" className="w-full" disabled={code.length !== 6 || checking}>
        {checking && <Spinner className="mr-2" />}
        Verify &amp; turn on
      </Button>
      <Button
        type="button"
        variant="ghost"
        size="sm"
        className="w-full"
        onClick={() => {
          setPhone(null);
          setCode("");
        }}
      >
        Use a different number
      </Button>
    </form>
  );
}
