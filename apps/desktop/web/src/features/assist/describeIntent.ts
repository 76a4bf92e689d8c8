// How an action intent reads on a review card: a label, one detail line, and whether the
// action writes to a tool outside the application.
import { actionIntentSchema, type ActionIntent, type CrmTarget } from "./schemas";

export interface IntentDescription {
  label: string;
  detail: string | null;
  external: boolean;
}

/** What an intent looks like before validation: any object with a `kind`. */
export type LooseIntent = { kind: string } & Record<string, unknown>;

const INTERNAL_KINDS = new Set(["create_task", "create_calendar_event", "draft_email"]);

const LABELS: Record<ActionIntent["kind"], string> = {
  create_task: "Create task",
  create_calendar_event: "Add calendar hold",
  schedule_meeting: "Schedule meeting",
  send_message: "Post to Slack",
  send_for_signature: "Send for e-signature",
  log_activity: "Log CRM activity",
  upsert_contact: "Save CRM contact",
  upsert_company: "Save CRM company",
  update_deal: "Update deal",
  create_deal: "Create deal",
  create_invoice: "Create invoice",
  upsert_customer: "Save customer",
  draft_email: "Draft email",
};

/** The label of an intent kind; an unknown kind reads as itself. */
export function intentKindLabel(kind: string): string {
  return Object.hasOwn(LABELS, kind) ? LABELS[kind as ActionIntent["kind"]] : kind;
}

function joined(parts: (string | undefined | null)[]): string {
  return parts.filter((part): part is string => typeof part === "string" && part !== "").join(" · ");
}

function targetText(target: CrmTarget | undefined): string {
  if (!target) return "";
  const name = target.name || target.email || target.domain || "";
  return [target.kind ?? "", name].filter(Boolean).join(" ");
}

function detailOf(intent: ActionIntent): string | null {
  switch (intent.kind) {
    case "create_task":
    case "create_calendar_event":
      return intent.title;
    case "schedule_meeting": {
      const count = intent.attendees?.length ?? 0;
      return count > 0 ? `${intent.title} · ${count} invitee${count > 1 ? "s" : ""}` : intent.title;
    }
    case "send_message":
      return `#${intent.channel.replace(/^#/, "")}`;
    case "send_for_signature":
      return intent.recipients.map((recipient) => recipient.name || recipient.email).join(", ");
    case "log_activity":
      return joined([intent.title, targetText(intent.target)]);
    case "upsert_contact":
      return joined([intent.email, intent.company]);
    case "upsert_company":
      return joined([intent.name, intent.domain]);
    case "update_deal": {
      const deal = intent.deal.name || intent.deal.externalId || "deal";
      return intent.stage ? `${deal} → ${intent.stage}` : deal;
    }
    case "create_deal":
      return intent.name;
    case "create_invoice":
      return null;
    case "upsert_customer":
      return intent.displayName;
    case "draft_email":
      return intent.subject;
  }
}

export function describeIntent(intent: ActionIntent | LooseIntent): IntentDescription {
  const external = !INTERNAL_KINDS.has(intent.kind);
  if (!Object.hasOwn(LABELS, intent.kind)) return { label: intent.kind, detail: null, external };
  // Intents from a typed command arrive unchecked; one that does not fit its kind still
  // gets its label, without a detail read from fields it may lack.
  const checked = actionIntentSchema.safeParse(intent);
  return { label: intentKindLabel(intent.kind), detail: checked.success ? detailOf(checked.data) : null, external };
}
