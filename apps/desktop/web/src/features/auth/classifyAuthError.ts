export type AuthErrorKind =
  | "invalid_credentials"
  | "email_not_confirmed"
  | "rate_limited"
  | "user_already_registered"
  | "weak_password"
  | "invalid_email"
  | "signup_disabled"
  | "network"
  | "unknown";

export interface ClassifiedAuthError {
  kind: AuthErrorKind;
  message: string;
}

const RULES: { kind: AuthErrorKind; needles: string[]; message: string }[] = [
  {
    kind: "invalid_credentials",
    needles: ["invalid login credentials", "invalid_grant"],
    message: "The email or password you entered is incorrect.",
  },
  {
    kind: "email_not_confirmed",
    needles: ["email not confirmed", "email_not_confirmed"],
    message: "Verify your email before signing in. Check your inbox for the link we sent.",
  },
  {
    kind: "rate_limited",
    needles: ["rate limit", "over_email_send_rate_limit"],
    message: "Too many attempts. Wait a few minutes and try again.",
  },
  {
    kind: "user_already_registered",
    needles: ["user already registered", "already been registered", "email address is already in use"],
    message: "An account with this email already exists. Try signing in instead.",
  },
  {
    kind: "weak_password",
    needles: ["password should be at least", "password is too short"],
    message: "Password must be at least 12 characters.",
  },
  {
    kind: "invalid_email",
    needles: ["invalid email", "email address is invalid"],
    message: "That email address doesn't look right.",
  },
  {
    kind: "signup_disabled",
    needles: ["signups not allowed", "signup is disabled"],
    message: "New signups are temporarily disabled. Try again later.",
  },
  {
    kind: "network",
    // "Load failed" is how WebKit, the engine of the desktop windows, words a fetch that
    // got no answer; "Failed to fetch" is Chromium's.
    needles: ["failed to fetch", "load failed", "network", "timeout"],
    message: "Couldn't reach Velmor. Check your internet connection.",
  },
];

const MAX_SHOWN = 200;

/** The user-facing message for a backend authentication error text (first rule wins). */
export function classifyAuthError(text: string | null | undefined): ClassifiedAuthError {
  if (!text) return { kind: "unknown", message: "Something went wrong. Try again." };
  const lower = text.toLowerCase();
  const rule = RULES.find(({ needles }) => needles.some((needle) => lower.includes(needle)));
  if (rule) return { kind: rule.kind, message: rule.message };
  return { kind: "unknown", message: text.length > MAX_SHOWN ? `${text.slice(0, MAX_SHOWN)}…` : text };
}
