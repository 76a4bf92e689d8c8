import { useEffect } from "react";
import { Navigate, Route, Routes } from "react-router";
import { PublicOnlyRoute } from "../features/auth/PublicOnlyRoute";
import { RequireAuth } from "../features/auth/RequireAuth";
import { ForgotPasswordPage } from "../features/auth/pages/ForgotPasswordPage";
import { ResetPasswordPage } from "../features/auth/pages/ResetPasswordPage";
import { SignInPage } from "../features/auth/pages/SignInPage";
import { SignUpPage } from "../features/auth/pages/SignUpPage";
import { SsoPage } from "../features/auth/pages/SsoPage";
import { VerifyEmailPage } from "../features/auth/pages/VerifyEmailPage";
import { AppLayout } from "../features/layout/AppLayout";
import { isMainWindow } from "../native";
import { useAuthStore } from "../stores/authStore";
import { MainWindowEffects } from "./startup/MainWindowEffects";
import { MeetingRoute, MeetingsRoute } from "./meetingRoutes";
import { CopilotPopoutPage, FloatingPillPage, MeetingBannerPage } from "../features/companion";

/** Fixed for the life of the page: the shell gives each window its label once. */
const inMainWindow = isMainWindow();

export function AppRoot() {
  const init = useAuthStore((state) => state.init);
  // Every window reads the shared sign-in session; the work beyond that is the main window's.
  useEffect(() => void init(), [init]);

  return (
    <>
      {inMainWindow && <MainWindowEffects />}
      <Routes>
        {/* The shell opens the main window on its entry file; the app lives at "/". */}
        <Route path="index.html" element={<Navigate to="/" replace />} />
        <Route path="floating-pill" element={<FloatingPillPage />} />
        <Route path="meeting-banner" element={<MeetingBannerPage />} />
        <Route path="copilot-popout" element={<CopilotPopoutPage />} />
        <Route element={<PublicOnlyRoute />}>
          <Route path="sign-in" element={<SignInPage />} />
          <Route path="sign-up" element={<SignUpPage />} />
          <Route path="forgot-password" element={<ForgotPasswordPage />} />
          <Route path="sso" element={<SsoPage />} />
        </Route>
        <Route path="verify-email" element={<VerifyEmailPage />} />
        <Route path="reset-password" element={<ResetPasswordPage />} />
        <Route element={<RequireAuth />}>
          <Route element={<AppLayout />}>
            {/* The dashboard fills the index page; until then it is the bare frame. */}
            <Route index element={null} />
            <Route path="meetings" element={<MeetingsRoute />} />
            <Route path="meeting/:id" element={<MeetingRoute />} />
            <Route path="brain" element={<Navigate to="/insights" replace />} />
            <Route path="people" element={<Navigate to="/relationships" replace />} />
            <Route path="accounts" element={<Navigate to="/relationships?tab=accounts" replace />} />
          </Route>
        </Route>
      </Routes>
    </>
  );
}
