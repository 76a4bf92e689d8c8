// The route table of the interface. Pages come from pages.ts; gates from the same file.
// There is no catch-all route: any other path renders nothing.
import { Navigate, Route } from "react-router";
import { PublicOnlyRoute } from "../features/auth/PublicOnlyRoute";
import { RequireAuth } from "../features/auth/RequireAuth";
import { SignInPage } from "../features/auth/pages/SignInPage";
import { SignedInGate } from "./accountGates";
import { gateElement, lazyPage, pageElement } from "./lazyPage";
import { gates, pages } from "./pages";

const redirect = (to: string) => <Navigate to={to} replace />;

// The signed-in frame is not on the way to the sign-in form: it loads when first shown.
const SignedInFrame = lazyPage(() => import("./signedInFrame"), "SignedInFrame");
// What the full-screen pages keep of the frame (its overlays), from the same chunk.
const OutsideFrame = lazyPage(() => import("./signedInFrame"), "OutsideFrame");

// The sign-in page is the first paint of a signed-out window; the other account pages load
// when first visited.
const SignUpPage = lazyPage(() => import("../features/auth/pages/SignUpPage"), "SignUpPage");
const ForgotPasswordPage = lazyPage(() => import("../features/auth/pages/ForgotPasswordPage"), "ForgotPasswordPage");
const SsoPage = lazyPage(() => import("../features/auth/pages/SsoPage"), "SsoPage");
const VerifyEmailPage = lazyPage(() => import("../features/auth/pages/VerifyEmailPage"), "VerifyEmailPage");
const ResetPasswordPage = lazyPage(() => import("../features/auth/pages/ResetPasswordPage"), "ResetPasswordPage");
const HeldAuthLinkPage = lazyPage(() => import("../features/auth/pages/HeldAuthLinkPage"), "HeldAuthLinkPage");

export const appRoutes = (
  <>
    {/* The shell opens the main window on its entry file; the app lives at "/". */}
    <Route path="index.html" element={redirect("/")} />

    {/* Companion windows: transparent, no guard, nothing shown while the chunk loads. */}
    <Route path="floating-pill" element={pageElement(pages.floatingPill, "none")} />
    <Route path="meeting-banner" element={pageElement(pages.meetingBanner, "none")} />
    <Route path="copilot-popout" element={pageElement(pages.copilotPopout, "none")} />

    <Route element={<PublicOnlyRoute />}>
      <Route path="sign-in" element={<SignInPage />} />
      <Route path="sign-up" element={pageElement(SignUpPage, "splash")} />
      <Route path="forgot-password" element={pageElement(ForgotPasswordPage, "splash")} />
      <Route path="sso" element={pageElement(SsoPage, "splash")} />
    </Route>

    <Route path="verify-email" element={pageElement(VerifyEmailPage, "splash")} />
    {/* A sign-in link that arrived while someone is signed in: signed in or out. */}
    <Route path="auth/link" element={pageElement(HeldAuthLinkPage, "splash")} />
    {/* A new password: a session from the reset link, or one past the second step. */}
    <Route element={<SignedInGate gate={gates.twoStep} letRecoveryThrough />}>
      <Route path="reset-password" element={pageElement(ResetPasswordPage, "splash")} />
    </Route>
    {/* Joining a workspace: a signed-in session passes both gates first. */}
    <Route element={<SignedInGate gate={gates.twoStep} />}>
      <Route element={<SignedInGate gate={gates.legal} />}>
        <Route path="invite/:token" element={pageElement(pages.invite, "splash")} />
        <Route path="invite" element={pageElement(pages.invite, "splash")} />
      </Route>
    </Route>

    <Route element={<RequireAuth />}>
      <Route path="onboarding" element={pageElement(pages.onboarding, "splash")} />
      <Route path="mfa/setup" element={pageElement(pages.mfaSetup, "splash")} />
      <Route path="mfa/challenge" element={pageElement(pages.mfaChallenge, "splash")} />

      <Route element={gateElement(gates.twoStep)}>
        {/* Agreeing writes on the account: past the second step, before the legal gate. */}
        <Route path="legal-acceptance" element={pageElement(pages.legalAcceptance, "splash")} />
        <Route element={gateElement(gates.legal)}>
          {/* Full-screen pages: outside the frame, with the overlays it would have given them. */}
          <Route element={pageElement(OutsideFrame, "splash")}>
            <Route path="meeting/:id/transcript" element={pageElement(pages.meetingTranscript, "splash")} />
            <Route path="meeting/:id" element={pageElement(pages.meeting, "splash")} />
          </Route>

          <Route element={pageElement(SignedInFrame, "splash")}>
            <Route index element={pageElement(pages.dashboard)} />
            <Route path="tasks" element={pageElement(pages.tasks)} />
            <Route path="meetings" element={pageElement(pages.meetings)} />
            <Route path="relationships" element={pageElement(pages.relationships)} />
            <Route path="brain" element={redirect("/insights")} />
            <Route path="extend" element={pageElement(pages.extend)} />
            <Route path="entity/:id" element={pageElement(pages.entity)} />
            <Route path="documents" element={pageElement(pages.documents)} />
            <Route path="documents/:id" element={pageElement(pages.document)} />
            <Route path="people" element={redirect("/relationships")} />
            <Route path="accounts" element={redirect("/relationships?tab=accounts")} />
            <Route path="insights" element={pageElement(pages.insights)} />
            <Route path="knowledge" element={pageElement(pages.knowledge)} />
            <Route path="profile-context" element={pageElement(pages.profileContext)} />
            <Route path="profile-context/review" element={pageElement(pages.profileContextReview)} />
            <Route path="calendar" element={pageElement(pages.calendar)} />
            <Route path="notifications" element={pageElement(pages.notifications)} />
            <Route path="polls/:id" element={pageElement(pages.poll)} />
            <Route path="workspace" element={pageElement(pages.workspace)} />
            <Route path="workspace/people" element={pageElement(pages.workspacePeople)} />
            <Route path="workspace/settings" element={pageElement(pages.workspaceSettings)} />
            <Route path="settings" element={pageElement(pages.settings)} />
            <Route path="shared" element={pageElement(pages.shared)} />
            <Route path="shared/:id" element={pageElement(pages.sharedMeeting)} />
          </Route>
        </Route>
      </Route>
    </Route>
  </>
);
