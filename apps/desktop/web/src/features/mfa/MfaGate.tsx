import { useEffect } from "react";
import { Navigate, Outlet, useLocation } from "react-router";
import { gatePagePath } from "../../lib/gateNext";
import { useCheckOf } from "../../lib/useCheckOf";
import { useAccountGates } from "../../stores/accountGates";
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
  const userId = useAuthStore((auth) => auth.user?.id ?? null);
  const location = useLocation();
  useEffect(() => {
    if (userId !== null && state !== "loading") useAccountGates.getState().settle("twoStep", userId, state === "passed");
  }, [userId, state]);
  if (state === "loading") return <SplashScreen />;
  // The page asked for goes along: the second step continues to it.
  if (state === "challenge") return <Navigate to={gatePagePath("/mfa/challenge", location)} replace />;
  if (state === "setup") return <Navigate to={gatePagePath("/mfa/setup", location)} replace />;
  return <Outlet />;
}
