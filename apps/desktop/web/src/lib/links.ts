// Which outside links the interface is willing to hand to the system.

function schemeOf(url: string): string | null {
  try {
    return new URL(url).protocol;
  } catch {
    return null;
  }
}

/** True for an absolute http or https URL: the only links from the backend or a model we open. */
export function isHttpUrl(url: string): boolean {
  const scheme = schemeOf(url);
  return scheme === "http:" || scheme === "https:";
}

/** True for a web page or a mail address the user asked for (a "mailto:" link). */
export function isWebOrMailUrl(url: string): boolean {
  return isHttpUrl(url) || schemeOf(url) === "mailto:";
}
