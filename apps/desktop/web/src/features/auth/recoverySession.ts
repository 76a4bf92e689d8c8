import type { Session } from "@supabase/supabase-js";

/** The sign-in methods ("amr" claim) of a session's access token; none when it cannot be read. */
function signInMethodsOf(session: Session): string[] {
  try {
    const middle = session.access_token.split(".")[1];
    if (!middle) return [];
    const base64 = middle.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(middle.length / 4) * 4, "=");
    const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder().decode(bytes)) as { amr?: unknown } | null;
    if (!Array.isArray(claims?.amr)) return [];
    return claims.amr.map((entry: unknown) => (entry as { method?: unknown } | null)?.method).filter((m): m is string => typeof m === "string");
  } catch {
    return [];
  }
}

/**
 * A session the reset e-mail's link signed in: it proves the mailbox, which is what a new
 * password needs. Any other session changes the password only past the second step.
 */
export function isRecoverySession(session: Session | null): boolean {
  return session !== null && signInMethodsOf(session).includes("recovery");
}
