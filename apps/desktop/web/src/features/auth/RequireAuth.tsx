import { Navigate, Outlet, useLocation } from "react-router";
import { useAuthStore } from "../../stores/authStore";
import { SplashScreen } from "../../ui";

/** Keeps signed-out users, and users who have not finished onboarding, out of the app. */
export function RequireAuth() {
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const user = useAuthStore((state) => state.user);
  const profile = useAuthStore((state) => state.profile);
  const { pathname } = useLocation();

  if (!isInitialized) return <SplashScreen />;
  if (!user) return <Navigate to="/sign-in" replace />;
  // While the profile is unknown (null) nobody is sent to onboarding.
  if (profile && !profile.onboardingCompletedAt && !pathname.startsWith("/onboarding")) {
    return <Navigate to="/onboarding" replace />;
  }
  return <Outlet />;
}
