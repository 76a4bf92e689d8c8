/**
 * A redirect target from outside the page (query string, local storage, deep link) is
 * followed only when it is a path on this origin: it starts with "/" but not "//" (a
 * protocol-relative URL) nor "/\" (which browsers also read as one). Anything else is "/".
 */
export function safeNextPath(path: string | null | undefined): string {
  if (typeof path !== "string") return "/";
  if (!path.startsWith("/") || path.startsWith("//") || path.startsWith("/\\")) return "/";
  return path;
}
