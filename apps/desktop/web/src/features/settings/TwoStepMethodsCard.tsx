import { Loader2, ShieldCheck } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { useRead } from "../../lib/read";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ReadView } from "../../ui";
import { getPhoneFactor, listMfaFactors, maskPhone, removePhoneFactor, unenrollFactor, useMfaGateTrigger } from "../mfa";
import { canRemoveTwoStepMethod } from "./settingsLogic";

/** One way to pass two-step verification: an authenticator app (by factor) or the stored phone. */
export type TwoStepMethod = { kind: "totp"; factorId: string } | { kind: "phone"; phone: string };

/** The methods in the order the card lists them: the authenticator apps, then the phone. */
export function twoStepMethods(totpFactorIds: readonly string[], phone: string | null): TwoStepMethod[] {
  const methods: TwoStepMethod[] = totpFactorIds.map((factorId) => ({ kind: "totp", factorId }));
  if (phone) methods.push({ kind: "phone", phone });
  return methods;
}

export function twoStepMethodLabel(method: TwoStepMethod): string {
  return method.kind === "totp" ? "Authenticator app" : `Text message · ${maskPhone(method.phone)}`;
}

const methodKey = (method: TwoStepMethod) => (method.kind === "totp" ? `totp:${method.factorId}` : "phone");

/** Both lists or a failure: half a list would offer to remove what looks like the last method. */
async function readMethods(): Promise<TwoStepMethod[]> {
  const [factors, phone] = await Promise.all([listMfaFactors(), getPhoneFactor()]);
  if (!factors.ok) throw new Error(factors.error);
  const totp = factors.data.all.filter((factor) => factor.factor_type === "totp").map((factor) => factor.id);
  return twoStepMethods(totp, phone);
}

/** The user's two-step methods: the last one cannot be removed, more can be added. */
export function TwoStepMethodsCard() {
  const navigate = useNavigate();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const { read, retry } = useRead(userId, readMethods);
  const [removing, setRemoving] = useState<string | null>(null);

  async function remove(method: TwoStepMethod, count: number) {
    if (!canRemoveTwoStepMethod(count)) {
      Toasts.error("Add another method first", "Two-step verification is required, so you can't remove your only method.");
      return;
    }
    setRemoving(methodKey(method));
    const result = method.kind === "totp" ? await unenrollFactor(method.factorId) : await removePhoneFactor();
    setRemoving(null);
    if (!result.ok) {
      Toasts.error("Couldn't remove that method", result.error);
      return;
    }
    Toasts.success("Method removed");
    useMfaGateTrigger.getState().bump();
    retry();
  }

  return (
    <Card data-testid="two-step-methods">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <ShieldCheck className="h-4 w-4" aria-hidden /> Two-step verification
        </CardTitle>
        <CardDescription>
          Required for every account. You're asked for a code at sign-in. Keep at least two methods so a lost phone never locks you out.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <ReadView
          read={read}
          compact
          failureTitle="Couldn't load your two-step methods"
          retry={retry}
          loading={<p className="text-sm text-muted">Loading…</p>}
        >
          {(methods) =>
            methods.length === 0 ? (
              <p className="text-sm text-muted">No methods set up yet.</p>
            ) : (
              <ul className="flex flex-col gap-2">
                {methods.map((method) => (
                  <li key={methodKey(method)} className="flex items-center justify-between gap-3 rounded-md border border-border p-3 text-sm">
                    <span>{twoStepMethodLabel(method)}</span>
                    <Button variant="outline" size="sm" disabled={removing !== null} onClick={() => void remove(method, methods.length)}>
                      {removing === methodKey(method) && <Loader2 className="h-3 w-3 animate-spin" aria-hidden />}
                      Remove
                    </Button>
                  </li>
                ))}
              </ul>
            )
          }
        </ReadView>
        <Button variant="outline" className="self-start" onClick={() => navigate("/mfa/setup")}>
          Add a method
        </Button>
      </CardContent>
    </Card>
  );
}
