import { Loader2, ShieldCheck } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { Toasts } from "../../stores/toastStore";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui";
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

async function readMethods(): Promise<TwoStepMethod[]> {
  const [factors, phone] = await Promise.all([listMfaFactors(), getPhoneFactor()]);
  const totp = factors.ok ? factors.data.all.filter((factor) => factor.factor_type === "totp").map((factor) => factor.id) : [];
  if (!factors.ok) console.warn("two-step methods not listed", factors.error);
  return twoStepMethods(totp, phone);
}

/** The user's two-step methods: the last one cannot be removed, more can be added. */
export function TwoStepMethodsCard() {
  const navigate = useNavigate();
  const [methods, setMethods] = useState<TwoStepMethod[] | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setMethods(await readMethods());
    } catch (error) {
      console.warn("two-step methods not read", error);
      setMethods((current) => current ?? []);
    }
  }, []);

  useEffect(() => void reload(), [reload]);

  async function remove(method: TwoStepMethod) {
    if (!canRemoveTwoStepMethod(methods?.length ?? 0)) {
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
    await reload();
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
        {methods === null ? (
          <p className="text-sm text-muted">Loading…</p>
        ) : methods.length === 0 ? (
          <p className="text-sm text-muted">No methods set up yet.</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {methods.map((method) => (
              <li key={methodKey(method)} className="flex items-center justify-between gap-3 rounded-md border border-border p-3 text-sm">
                <span>{twoStepMethodLabel(method)}</span>
                <Button variant="outline" size="sm" disabled={removing !== null} onClick={() => void remove(method)}>
                  {removing === methodKey(method) && <Loader2 className="h-3 w-3 animate-spin" aria-hidden />}
                  Remove
                </Button>
              </li>
            ))}
          </ul>
        )}
        <Button variant="outline" className="self-start" onClick={() => navigate("/mfa/setup")}>
          Add a method
        </Button>
      </CardContent>
    </Card>
  );
}
