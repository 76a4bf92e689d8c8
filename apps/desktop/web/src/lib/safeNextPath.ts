/** The origin a path is resolved against to see where a browser would really go. */
const PROBE_ORIGIN = "http://velmor.invalid";

/** Control characters, raw or percent-encoded: browsers drop tab, newline and carriage return. */
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]|%(?:[01][0-9a-f]|7f)/i;

/**
 * A redirect target from outside the page (query string, local storage, deep link) is
 * followed only when it is a path on this origin: it starts with "/" but not "//" (a
 * protocol-relative URL) nor "/\" (which browsers also read as one), holds no control
 * character ("/\t/evil" reads as "//evil" once the tab is dropped), and still names this
 * origin when resolved against it. Anything else is "/".
 */
export function safeNextPath(path: string | null | undefined): string {
  if (typeof path !== "string") return "/";
  if (!path.startsWith("/") || path.startsWith("//") || path.startsWith("/\\")) return "/";
  if (CONTROL_CHARACTER.test(path)) return "/";
  try {
    if (new URL(path, PROBE_ORIGIN).origin !== PROBE_ORIGIN) return "/";
  } catch {
    return "/";
  }
  return path;
}
