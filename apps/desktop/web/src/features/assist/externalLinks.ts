// Links that come from the backend or a model are outside input: they open only when they
// are web pages (http or https). Anything else is shown as text and never opened.
import { isHttpUrl } from "../../lib/links";
import { openWebLink } from "../../native";

/** The URL when it is an absolute http or https URL, else null. */
export function webUrlOrNull(candidate: string | null | undefined): string | null {
  return candidate && isHttpUrl(candidate) ? candidate : null;
}

/** Opens a link from the backend or a model in the system's browser when it is a web page. */
export function openOutsideLink(candidate: string | null | undefined): void {
  const url = webUrlOrNull(candidate);
  if (url) void openWebLink(url).catch((error: unknown) => console.warn("couldn't open link", error));
}
