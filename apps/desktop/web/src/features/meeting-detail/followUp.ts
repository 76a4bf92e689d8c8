// The texts the page writes on the user's behalf: the follow-up recap and the blank e-mail.

export interface FollowUpDraft {
  title: string;
  proposedOwner: string | null;
  dueAt: Date | null;
  dismissed: boolean;
}

export interface FollowUpInput {
  summaryText: string | null;
  decisions: string[];
  drafts: FollowUpDraft[];
  openQuestions: string[];
}

function shortDate(date: Date): string {
  return date.toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

/** The recap of a meeting: summary, decisions, action items, open questions, a closing line. */
export function buildFollowUpText({ summaryText, decisions, drafts, openQuestions }: FollowUpInput): string {
  const lines: string[] = [];
  if (summaryText) lines.push(summaryText, "");
  if (decisions.length > 0) lines.push("Decisions:", ...decisions.map((d) => `• ${d}`), "");
  const open = drafts.filter((draft) => !draft.dismissed);
  if (open.length > 0) {
    lines.push("Action items:");
    for (const draft of open) {
      const owner = draft.proposedOwner ? ` (${draft.proposedOwner})` : "";
      const due = draft.dueAt ? ` — due ${shortDate(draft.dueAt)}` : "";
      lines.push(`• ${draft.title}${owner}${due}`);
    }
    lines.push("");
  }
  if (openQuestions.length > 0) lines.push("Open questions:", ...openQuestions.map((q) => `• ${q}`), "");
  lines.push("Let me know if I missed anything.");
  return lines.join("\n").trim();
}

/** The body used when no draft could be written: greeting, the item, a sign-off. */
export function blankEmailBody(recipientName: string | null, itemTitle: string): string {
  const first = recipientName?.trim().split(/\s+/)[0];
  return [first ? `Hi ${first},` : "Hi,", "", itemTitle, "", "Best,"].join("\n");
}
