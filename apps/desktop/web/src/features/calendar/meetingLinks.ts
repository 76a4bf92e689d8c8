// Which meeting links the interface offers, and which events look like online meetings.
// A link from a calendar row is outside input: it only ever opens as plain http(s) to a
// public host, never with credentials and never on this machine or the local network.

const WEB_SCHEME = /^https?:\/\//i;

function isPrivateIpv4(host: string): boolean {
  const match = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(host);
  if (!match) return false;
  const [a, b] = [Number(match[1]), Number(match[2])];
  return (
    host === "0.0.0.0" ||
    a === 127 ||
    a === 10 ||
    (a === 192 && b === 168) ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 169 && b === 254)
  );
}

function isPrivateIpv6(host: string): boolean {
  const address = host.replace(/^\[|\]$/g, "").toLowerCase();
  if (!address.includes(":")) return false;
  return (
    address === "::1" ||
    // The unspecified address reaches this machine, as 0.0.0.0 does.
    address === "::" ||
    /^f[cd][0-9a-f]{2}:/.test(address) ||
    address.startsWith("fe80:") ||
    // IPv4-mapped addresses reach whatever IPv4 host they carry; the parser rewrites
    // "::ffff:127.0.0.1" as "::ffff:7f00:1", so refuse the whole range.
    address.startsWith("::ffff:")
  );
}

function isLocalHostName(host: string): boolean {
  return host === "localhost" || host.endsWith(".localhost");
}

/**
 * The `meeting_url` of an event's metadata when it is a usable web link, else null. The
 * string is returned unchanged.
 */
export function safeMeetingUrl(metadata: unknown): string | null {
  if (!metadata || typeof metadata !== "object" || Array.isArray(metadata)) return null;
  const candidate = (metadata as { meeting_url?: unknown }).meeting_url;
  if (typeof candidate !== "string" || !WEB_SCHEME.test(candidate)) return null;
  let url: URL;
  try {
    url = new URL(candidate);
  } catch {
    return null;
  }
  if (url.username || url.password) return null;
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  const host = url.hostname.toLowerCase().replace(/\.+$/, "");
  if (!host || isLocalHostName(host) || isPrivateIpv4(host) || isPrivateIpv6(host)) return null;
  return candidate;
}

/** The host name of a meeting link for labels, or the whole string when it does not parse. */
export function meetingLinkHostLabel(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}

/** Host names of the online-meeting services, as they appear in invitations. */
const MEETING_SERVICE_HOSTS = [
  /\b(?:[a-z0-9-]+\.)*zoom\.us\b/, // Zoom
  /\b(?:[a-z0-9-]+\.)*zoomgov\.com\b/, // Zoom for government
  /\bmeet\.google\.com\b/, // Google Meet
  /\bteams\.microsoft\.com\b/, // Microsoft Teams (work)
  /\bteams\.live\.com\b/, // Microsoft Teams (personal)
  /\b(?:[a-z0-9-]+\.)*webex\.com\b/, // Webex
  /\bwhereby\.com\b/, // Whereby
  /\bmeet\.jit\.si\b/, // Jitsi Meet
  /\bchime\.aws\b/, // Amazon Chime
  /\b(?:[a-z0-9-]+\.)*gotomeeting\.com\b/, // GoToMeeting
  /\bgotomeet\.me\b/, // GoToMeeting short links
  /\b(?:[a-z0-9-]+\.)*bluejeans\.com\b/, // BlueJeans
  /\baround\.co\b/, // Around
];

/** True when the text names one of the online-meeting services by its host. */
export function mentionsMeetingService(text: string): boolean {
  const lower = text.toLowerCase();
  return MEETING_SERVICE_HOSTS.some((pattern) => pattern.test(lower));
}

/** An event with a usable link, or whose title or notes point at an online-meeting service. */
export function looksLikeOnlineMeeting(event: {
  meetingUrl?: string | null;
  title?: string | null;
  notes?: string | null;
}): boolean {
  if (event.meetingUrl) return true;
  return mentionsMeetingService(`${event.title ?? ""}\n${event.notes ?? ""}`);
}

/** Opens a meeting link in the default browser; a failure becomes an error toast. */
export async function openMeetingLink(url: string): Promise<void> {
  try {
    const { openWebLink } = await import("../../native");
    await openWebLink(url);
  } catch (error) {
    const { Toasts } = await import("../../stores/toastStore");
    Toasts.error("Couldn't open meeting link", error instanceof Error && error.message ? error.message : "Unknown error");
  }
}
