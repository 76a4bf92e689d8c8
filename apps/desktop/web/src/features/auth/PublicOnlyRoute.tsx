import { Navigate, Outlet } from "react-router";
import { useAuthStore } from "../../stores/authStore";
import { SplashScreen } from "../../ui";

/** The sign-in pages are for signed-out users; a signed-in user goes to the app. */
export function PublicOnlyRoute() {
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const user = useAuthStore((state) => state.user);
  if (!isInitialized) return <SplashScreen />;
  if (user) return <Navigate to="/" replace />;
  return <Outlet />;
}
