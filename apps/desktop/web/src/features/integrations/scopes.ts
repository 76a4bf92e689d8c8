// What a mail-and-calendar connection was allowed to do, read from its granted scopes.
// Google's scopes are URLs, so they are matched by their distinctive part; Microsoft's are
// bare names and must match exactly ("…/Mail.Send" as a URL is not the same grant).
export type MailProvider = "google" | "outlook";

interface ScopeRule {
  label: string;
  grants: (scope: string) => boolean;
}

const contains = (part: string) => (scope: string) => scope.includes(part);
const exactly = (name: string) => (scope: string) => scope === name;

const SEND: Record<MailProvider, ScopeRule> = {
  google: { label: "Gmail send", grants: contains("gmail.send") },
  outlook: { label: "Mail.Send", grants: exactly("Mail.Send") },
};

const CALENDAR: Record<MailProvider, ScopeRule> = {
  google: { label: "Calendar events", grants: contains("calendar.events") },
  outlook: { label: "Calendars.ReadWrite", grants: exactly("Calendars.ReadWrite") },
};

/** Reading mail, which e-mail learning needs. */
const READ_MAIL: Record<MailProvider, (scope: string) => boolean> = {
  google: contains("gmail.readonly"),
  outlook: contains("Mail.Read"),
};

/** The badges of the granted capabilities, send first. */
export function scopeBadges(provider: MailProvider, scopes: readonly string[]): string[] {
  return [SEND[provider], CALENDAR[provider]].filter((rule) => scopes.some(rule.grants)).map((rule) => rule.label);
}

export function canSendMail(provider: MailProvider, scopes: readonly string[]): boolean {
  return scopes.some(SEND[provider].grants);
}

export function canReadMail(provider: MailProvider, scopes: readonly string[]): boolean {
  return scopes.some(READ_MAIL[provider]);
}
