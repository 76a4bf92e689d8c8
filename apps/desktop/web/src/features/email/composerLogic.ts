// The composer's rules that need no screen: what stops a send, and how a sent message is
// summed up.
import type { MailProvider } from "./emailBackend";

export const PROVIDER_LABEL: Record<MailProvider, string> = { google: "Google", outlook: "Outlook" };

/** The first reason the message cannot go yet, as a toast's title and text; null when it can. */
export function sendProblem(message: {
  to: readonly string[];
  subject: string;
  body: string;
  hasAccount: boolean;
}): [title: string, description: string] | null {
  if (message.to.length === 0) return ["Add a recipient", "Who should this go to?"];
  if (!message.subject.trim()) return ["Add a subject", "Even a short one helps the recipient."];
  if (!message.body.trim()) return ["Body is empty", "Write something before sending."];
  if (!message.hasAccount) return ["No provider selected", "Connect Google or Outlook first."];
  return null;
}

/** "Sent from ada@x.io · 2 recipients · 1 cc". */
export function sentDescription(from: string, to: number, cc: number, bcc: number): string {
  let recipients = `${to} ${to === 1 ? "recipient" : "recipients"}`;
  if (cc > 0) recipients += ` · ${cc} cc`;
  if (bcc > 0) recipients += ` · ${bcc} bcc`;
  return `Sent from ${from} · ${recipients}`;
}
