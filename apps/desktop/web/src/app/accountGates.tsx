// Pages outside the sign-in guard that still act on the account (a new password, joining a
// workspace): signed out they show their own answer, signed in the session passes the
// same gates as the application's pages first.
import { Outlet } from "react-router";
import { isRecoverySession } from "../features/auth/recoverySession";
import { useAuthStore } from "../stores/authStore";
import { gateElement, type GateSlot } from "./lazyPage";

export interface SignedInGateProps {
  gate: GateSlot;
  /** A session from the password-reset link goes on without the gate. */
  letRecoveryThrough?: boolean;
}

export function SignedInGate({ gate, letRecoveryThrough = false }: SignedInGateProps) {
  const session = useAuthStore((state) => state.session);
  if (!session || (letRecoveryThrough && isRecoverySession(session))) return <Outlet />;
  return gateElement(gate);
}
