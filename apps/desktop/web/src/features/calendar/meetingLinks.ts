// Which meeting links the interface offers, and which events look like online meetings.
// A link from a calendar row is outside input: it only ever opens as plain http(s) to a
// public host, never with credentials and never on this machine or the local network.

const WEB_SCHEME = /^https?:\/\//i;

// Control characters: the URL parser drops tabs and line breaks silently, so such a link
// would pass here and then be refused by the shell's open facility.
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

function ipv4Octets(host: string): number[] | null {
  const match = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(host);
  return match ? match.slice(1).map(Number) : null;
}

function isPrivateIpv4Octets([a, b]: number[]): boolean {
  return (
    // "This network" (0/8), which includes the all-zero address.
    a === 0 ||
    a === 127 ||
    a === 10 ||
    (a === 192 && b === 168) ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 169 && b === 254) ||
    // Shared address space of carrier-grade NAT (100.64/10).
    (a === 100 && b >= 64 && b <= 127)
  );
}

function isPrivateIpv4(host: string): boolean {
  const octets = ipv4Octets(host);
  return octets !== null && isPrivateIpv4Octets(octets);
}

/** The eight 16-bit groups of an IPv6 address as the URL parser writes it, or null. */
function ipv6Groups(address: string): number[] | null {
  const halves = address.split("::");
  if (halves.length > 2) return null;
  const parse = (part: string) => (part ? part.split(":").map((group) => parseInt(group, 16)) : []);
  const head = parse(halves[0]);
  const tail = halves.length === 2 ? parse(halves[1]) : [];
  const missing = 8 - head.length - tail.length;
  if (missing < 0 || (halves.length === 1 && missing !== 0)) return null;
  const groups = [...head, ...new Array<number>(missing).fill(0), ...tail];
  return groups.some((group) => Number.isNaN(group) || group < 0 || group > 0xffff) ? null : groups;
}

function embeddedIpv4(groups: number[]): number[] {
  return [groups[6] >> 8, groups[6] & 0xff, groups[7] >> 8, groups[7] & 0xff];
}

function isPrivateIpv6(host: string): boolean {
  const address = host.replace(/^\[|\]$/g, "").toLowerCase();
  if (!address.includes(":")) return false;
  const groups = ipv6Groups(address);
  // Not an address the parser would write: refuse rather than guess.
  if (!groups) return true;
  const [first] = groups;
  const leadingZeros = (count: number) => groups.slice(0, count).every((group) => group === 0);
  return (
    // Loopback, unspecified and IPv4-compatible addresses (::/96) carry an IPv4 address
    // in their last 32 bits: "::1" carries 0.0.0.1, "::127.0.0.1" is "::7f00:1".
    (leadingZeros(6) && isPrivateIpv4Octets(embeddedIpv4(groups))) ||
    // IPv4-mapped addresses reach whatever IPv4 host they carry; refuse the whole range.
    (leadingZeros(5) && groups[5] === 0xffff) ||
    // The NAT64 prefix (64:ff9b::/96) translates to the IPv4 address it carries.
    (first === 0x64 && groups[1] === 0xff9b && groups.slice(2, 6).every((group) => group === 0) &&
      isPrivateIpv4Octets(embeddedIpv4(groups))) ||
    // Unique-local (fc00::/7), link-local (fe80::/10) and the old site-local (fec0::/10).
    (first & 0xfe00) === 0xfc00 ||
    (first & 0xffc0) === 0xfe80 ||
    (first & 0xffc0) === 0xfec0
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
  if (typeof candidate !== "string" || !WEB_SCHEME.test(candidate) || CONTROL_CHARACTER.test(candidate)) return null;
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
