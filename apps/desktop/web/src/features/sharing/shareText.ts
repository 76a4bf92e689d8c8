// The small rules of sharing: addresses, initials, labels, age groups and the toasts of a send.
import { dayDifference } from "../../lib/format";

export interface MeetingShare {
  id: string;
  meeting_id: string;
  owner_id: string;
  recipient_email: string;
  recipient_user_id: string | null;
  scope_summary: boolean;
  scope_transcript: boolean;
  message: string | null;
  expires_at: string | null;
  status: string;
  revoked_at: string | null;
  first_viewed_at: string | null;
  view_count: number;
  created_at: string;
}

const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export type AddressCheck = { ok: true; address: string } | { ok: false; error: string } | { ok: false; error: null };

/** Checks a typed address against the chips already listed; an empty text is no address. */
export function checkAddress(typed: string, listed: string[]): AddressCheck {
  const address = typed.trim().toLowerCase();
  if (!address) return { ok: false, error: null };
  if (!ADDRESS.test(address)) return { ok: false, error: `"${address}" doesn't look like an email address.` };
  if (listed.includes(address)) return { ok: false, error: `${address} is already on the list.` };
  return { ok: true, address };
}

export function emailInitials(address: string | null | undefined): string {
  if (!address) return "?";
  const local = address.split("@")[0];
  const pieces = local.split(/[._-]/).filter(Boolean);
  const initials = pieces.length >= 2 ? pieces[0][0] + pieces[1][0] : local.slice(0, 2);
  return initials.toUpperCase() || "?";
}

export function shareAgeGroup(date: Date, now: Date = new Date()): string {
  const days = -dayDifference(date, now);
  if (days <= 0) return "Today";
  if (days === 1) return "Yesterday";
  if (days < 7) return "Earlier this week";
  if (days < 30) return "Earlier this month";
  return "Older";
}

/** Consecutive groups by age label, in the order they first occur. */
export function groupByAge<T extends { created_at: string }>(shares: T[], now: Date = new Date()) {
  const groups: { label: string; shares: T[] }[] = [];
  for (const share of shares) {
    const label = shareAgeGroup(new Date(share.created_at), now);
    const group = groups.find((g) => g.label === label);
    if (group) group.shares.push(share);
    else groups.push({ label, shares: [share] });
  }
  return groups;
}

const STATUS_LABELS: Record<string, string> = {
  sent: "Sent · awaiting sign-up",
  accepted: "Accepted",
  first_viewed: "Viewed",
  revoked: "Revoked",
  expired: "Expired",
};
export const shareStatusLabel = (status: string) => STATUS_LABELS[status] ?? status;

export function scopeLabel(share: Pick<MeetingShare, "scope_summary" | "scope_transcript">): string {
  if (share.scope_summary && share.scope_transcript) return "Summary + transcript";
  return share.scope_summary ? "Summary only" : "Transcript only";
}

export const isRevoked = (share: MeetingShare) => share.status === "revoked";
export const isUnread = (share: MeetingShare) => !isRevoked(share) && !share.first_viewed_at;

export interface InboxCounts {
  shown: number;
  unread: number;
  subtitle: string;
}

export function inboxCounts(incoming: MeetingShare[]): InboxCounts {
  const live = incoming.filter((s) => !isRevoked(s));
  const unread = live.filter((s) => !s.first_viewed_at).length;
  if (live.length === 0) return { shown: 0, unread, subtitle: "Nothing's been shared with you yet." };
  const noun = live.length === 1 ? "meeting" : "meetings";
  return { shown: live.length, unread, subtitle: `${live.length} ${noun} shared with you${unread > 0 ? ` · ${unread} unread` : ""}.` };
}

/** The sidebar badge: incoming shares not yet viewed. */
export const unviewedCount = (incoming: MeetingShare[]) => incoming.filter((s) => !s.first_viewed_at).length;

/**
 * "Search by sender or message": the sender's address (not the recipient's, which is the
 * user's own on every incoming share) or the personal message holds the text.
 */
export function matchesInboxSearch(share: MeetingShare, query: string, senderOf: (ownerId: string) => string | null): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return (senderOf(share.owner_id) ?? "").toLowerCase().includes(q) || (share.message ?? "").toLowerCase().includes(q);
}

export interface SendTally {
  created: number;
  emailed: number;
  emailErrors: string[];
  failures: string[];
}

export interface ToastSpec {
  variant: "success" | "warning" | "error";
  title: string;
  description: string;
}

/** The toasts after sending shares to several recipients one by one. */
export function shareToasts({ created, emailed, emailErrors, failures }: SendTally): ToastSpec[] {
  const toasts: ToastSpec[] = [];
  if (created > 0) {
    let description: string;
    if (emailed === created) description = created === 1 ? "An invite email is on its way." : "Invite emails are on their way.";
    else if (emailed === 0) description = "Email delivery isn't configured yet — recipients will see this in 'Shared with me' once they sign in.";
    else description = `${emailed}/${created} got an email — the rest will see this in 'Shared with me' once they sign in.`;
    toasts.push({ variant: "success", title: created === 1 ? "Share sent" : `${created} shares sent`, description });
  }
  if (emailErrors.length > 0) {
    const k = emailErrors.length;
    toasts.push({
      variant: "warning",
      title: "Email delivery failed",
      description: k === 1 ? "1 share created but the email didn't go through." : `${k} shares created but the emails didn't go through.`,
    });
  }
  if (failures.length > 0) {
    toasts.push({ variant: "error", title: failures.length === 1 ? "Share failed" : `${failures.length} failed`, description: failures.join(" · ") });
  }
  return toasts;
}
