// Links that come from the backend or a model are outside input: they open only when they
// are web pages (http or https). Anything else is shown as text and never opened.
import { openExternal } from "../../native/plugins";

/** The URL when it parses and is http or https, else null. */
export function webUrlOrNull(candidate: string | null | undefined): string | null {
  if (!candidate) return null;
  try {
    const url = new URL(candidate);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

/** Opens a web link in the system's browser; answers false (and opens nothing) otherwise. */
export function openWebLink(candidate: string | null | undefined): boolean {
  const url = webUrlOrNull(candidate);
  if (!url) return false;
  void openExternal(url).catch((error: unknown) => console.warn("couldn't open link", error));
  return true;
}
