export const MIN_PASSWORD_LENGTH = 12;

/** The local check of a new password and its confirmation, or null when both are fine. */
export function newPasswordProblem(password: string, confirmation: string): string | null {
  if (password.length < MIN_PASSWORD_LENGTH) return "Password must be at least 12 characters.";
  if (password !== confirmation) return "Passwords don't match.";
  return null;
}
