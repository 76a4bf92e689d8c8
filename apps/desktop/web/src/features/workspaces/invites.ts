// The rules of the people page's invitation field and of what sending reports.
import type { InviteCreated, WorkspaceRole } from "./types";

const SEPARATORS = /[\s,;]+/;

/** The pieces of typed or pasted text: split at white space, commas and semicolons, lower-cased. */
export function splitInviteText(text: string): string[] {
  return text
    .split(SEPARATORS)
    .map((piece) => piece.trim().toLowerCase())
    .filter(Boolean);
}

/** The chips with the text's pieces added, skipping those already present (order kept). */
export function addInviteChips(chips: string[], text: string): string[] {
  const next = [...chips];
  for (const piece of splitInviteText(text)) if (!next.includes(piece)) next.push(piece);
  return next;
}

export function hasSeparator(text: string): boolean {
  return SEPARATORS.test(text);
}

/** Something, an at-sign, something, a dot, something — no white space and no second at-sign. */
export function isValidInviteEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text);
}

export function invalidChipsLine(count: number): string {
  return `${count} ${count === 1 ? "address doesn't" : "addresses don't"} look valid — they'll be skipped.`;
}

export function sendInvitesLabel(validCount: number): string {
  return validCount > 1 ? `Send ${validCount} invites` : "Send invite";
}

/** What sending goes to: the chips and the typed text, once each, valid ones only. */
export function addressesToInvite(chips: string[], typed: string): string[] {
  const all = addInviteChips(chips, "");
  const extra = typed.trim().toLowerCase();
  if (extra && !all.includes(extra)) all.push(extra);
  return all.filter(isValidInviteEmail);
}

export interface InviteRun {
  created: number;
  notEmailed: number;
  /** "address: message" for each address that failed. */
  failures: string[];
}

/**
 * Creates the invitations one after another and counts what happened; stops before the
 * next one once `goOn` says no (another user signed in: nothing is sent in their name).
 */
export async function runInvites(
  addresses: string[],
  create: (email: string) => Promise<InviteCreated>,
  goOn: () => boolean = () => true,
): Promise<InviteRun> {
  const run: InviteRun = { created: 0, notEmailed: 0, failures: [] };
  for (const email of addresses) {
    if (!goOn()) break;
    try {
      const reply = await create(email);
      run.created++;
      if (reply?.email_sent === false) run.notEmailed++;
    } catch (error) {
      run.failures.push(`${email}: ${error instanceof Error ? error.message : String(error)}`);
    }
  }
  return run;
}

export interface ToastSpec {
  variant: "success" | "warning" | "error";
  title: string;
  description: string;
}

const invites = (count: number) => `${count} ${count === 1 ? "invite" : "invites"}`;

/** The toasts that report a run. */
export function inviteRunToasts(run: InviteRun): ToastSpec[] {
  const toasts: ToastSpec[] = [];
  if (run.created >= 1) {
    toasts.push(
      run.notEmailed > 0
        ? {
            variant: "warning",
            title: `${invites(run.created)} created`,
            description: `Couldn't email ${run.notEmailed} of them — copy their link from Pending invites below.`,
          }
        : { variant: "success", title: `${invites(run.created)} sent`, description: "They'll get an email to join." },
    );
  }
  if (run.failures.length > 0) {
    toasts.push({
      variant: "error",
      title: `Couldn't invite ${run.failures.length}`,
      description: run.failures.slice(0, 3).join(" · "),
    });
  }
  return toasts;
}

export const INVITE_ROLES: { value: Exclude<WorkspaceRole, "owner">; label: string }[] = [
  { value: "member", label: "Member" },
  { value: "admin", label: "Admin" },
];
