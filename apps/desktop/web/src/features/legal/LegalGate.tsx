import { useEffect } from "react";
import { Navigate, Outlet, useLocation } from "react-router";
import { gatePagePath } from "../../lib/gateNext";
import { useCheckOf } from "../../lib/useCheckOf";
import { useAccountGates } from "../../stores/accountGates";
import { useAuthStore } from "../../stores/authStore";
import { SplashScreen } from "../../ui";
import { checkLegalGate, useLegalGateTrigger } from "./legalGate";

/** Lets a user through once they accepted the current version of every legal document. */
export function LegalGate() {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const trigger = useLegalGateTrigger((state) => state.trigger);
  const location = useLocation();
  const state = useCheckOf(userId === null ? null : `${userId}:${trigger}`, () => checkLegalGate(userId!));
  useEffect(() => {
    if (userId !== null && state !== "loading") useAccountGates.getState().settle("legal", userId, state === "passed");
  }, [userId, state]);
  if (state === "loading") return <SplashScreen />;
  // The page asked for goes along: agreeing continues to it.
  if (state === "missing" && location.pathname !== "/legal-acceptance") {
    return <Navigate to={gatePagePath("/legal-acceptance", location)} replace />;
  }
  return <Outlet />;
}
