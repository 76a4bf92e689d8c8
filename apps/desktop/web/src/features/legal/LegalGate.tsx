import { Navigate, Outlet, useLocation } from "react-router";
import { useCheckOf } from "../../lib/useCheckOf";
import { useAuthStore } from "../../stores/authStore";
import { SplashScreen } from "../../ui";
import { checkLegalGate, useLegalGateTrigger } from "./legalGate";

/** Lets a user through once they accepted the current version of every legal document. */
export function LegalGate() {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const trigger = useLegalGateTrigger((state) => state.trigger);
  const { pathname } = useLocation();
  const state = useCheckOf(userId === null ? null : `${userId}:${trigger}`, () => checkLegalGate(userId!));
  if (state === "loading") return <SplashScreen />;
  if (state === "missing" && pathname !== "/legal-acceptance") return <Navigate to="/legal-acceptance" replace />;
  return <Outlet />;
}
