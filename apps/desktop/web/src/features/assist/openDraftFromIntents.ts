import { assistConnections } from "./connections";

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function recipientsOf(value: unknown): string | string[] {
  if (Array.isArray(value)) return value.filter((entry): entry is string => typeof entry === "string");
  return textOf(value);
}

/**
 * Opens the e-mail composer from the first "draft_email" intent, if any. Answers true when
 * a draft was opened.
 */
export function openDraftFromIntents(intents: readonly { kind: string }[], meetingId: string | null | undefined): boolean {
  const draft = intents.find((intent) => intent.kind === "draft_email") as Record<string, unknown> | undefined;
  if (!draft) return false;
  assistConnections().openEmailDraft({
    to: recipientsOf(draft.to),
    subject: textOf(draft.subject),
    body: textOf(draft.body),
    source: "Velmor",
    meetingId: meetingId ?? null,
  });
  return true;
}
