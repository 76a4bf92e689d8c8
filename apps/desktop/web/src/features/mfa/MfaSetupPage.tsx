import { ShieldCheck } from "lucide-react";
import { Navigate, useNavigate } from "react-router";
import { gatePagePath, useGateNext } from "../../lib/gateNext";
import { Toasts } from "../../stores/toastStore";
import { BrandMark, SplashScreen, Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui";
import { useMfaGateState } from "./MfaGate";
import { MfaPageFrame } from "./MfaPageFrame";
import { useMfaGateTrigger } from "./mfaGateTrigger";
import { SmsSetup } from "./SmsSetup";
import { TotpSetup } from "./TotpSetup";

/** Turns on two-step verification with an authenticator app or text messages. */
export function MfaSetupPage() {
  const navigate = useNavigate();
  const bump = useMfaGateTrigger((state) => state.bump);
  const gate = useMfaGateState();
  const next = useGateNext();

  // A session that still owes its second step proves it first: setting up a new method
  // here must not stand in for checking the one the account already has.
  if (gate === "loading") return <SplashScreen />;
  if (gate === "challenge") return <Navigate to={gatePagePath("/mfa/challenge", { pathname: next })} replace />;

  function done() {
    Toasts.success("Two-step verification on", "Your account is now protected.");
    bump();
    navigate(next, { replace: true });
  }

  return (
    <MfaPageFrame
      width="max-w-[28rem]"
      heading={
        <header className="flex flex-col items-center gap-2 text-center">
          <div className="flex items-center gap-2">
            <BrandMark size={32} />
            <ShieldCheck className="h-6 w-6 text-accent" aria-hidden />
          </div>
          <h1 className="text-xl font-semibold">Set up two-step verification</h1>
          <p className="text-sm text-muted">Velmor requires a second step at sign-in to keep your meetings and data secure.</p>
        </header>
      }
      below={
        <p className="text-center text-xs text-muted">
          Tip: after this, add a second method in Settings → Privacy &amp; security so a lost phone never locks you out.
        </p>
      }
    >
      <Tabs defaultValue="totp">
        <TabsList className="grid w-full grid-cols-2">
          <TabsTrigger value="totp">Authenticator app</TabsTrigger>
          <TabsTrigger value="sms">Text message</TabsTrigger>
        </TabsList>
        <TabsContent value="totp">
          <TotpSetup onDone={done} />
        </TabsContent>
        <TabsContent value="sms">
          <SmsSetup onDone={done} />
        </TabsContent>
      </Tabs>
    </MfaPageFrame>
  );
}
