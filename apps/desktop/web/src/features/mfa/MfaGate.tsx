import { Navigate, Outlet } from "react-router";
import { useCheckOf } from "../../lib/useCheckOf";
import { useAuthStore } from "../../stores/authStore";
import { SplashScreen } from "../../ui";
import { useMfaGateTrigger } from "./mfaGateTrigger";
import { checkMfaGate, type MfaGateState } from "./mfaStatus";

/** The two-step state of the signed-in user's session, checked again on every bump. */
export function useMfaGateState(): MfaGateState | "loading" {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const trigger = useMfaGateTrigger((state) => state.trigger);
  return useCheckOf(userId === null ? null : `${userId}:${trigger}`, checkMfaGate);
}

/** Lets a session through once it passed two-step verification; sends it to set up or check otherwise. */
export function MfaGate() {
  const state = useMfaGateState();
  if (state === "loading") return <SplashScreen />;
  if (state === "challenge") return <Navigate to="/mfa/challenge" replace />;
  if (state === "setup") return <Navigate to="/mfa/setup" replace />;
  return <Outlet />;
}
