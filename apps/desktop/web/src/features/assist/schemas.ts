// What a streamed answer may carry, checked field by field when it arrives: the intents
// are model output over outside input, so nothing unchecked reaches a review or a write.
// Objects keep only their listed fields; anything else is dropped.
import { z } from "../../lib/zod";

const text = (min: number, max?: number) => (max === undefined ? z.string().min(min) : z.string().min(min).max(max));
const optionalText = z.string().optional();
const email = z.email().max(254);

const crmTarget = z.object({
  kind: z.enum(["contact", "company", "deal"]).optional(),
  externalId: optionalText,
  email: optionalText,
  name: optionalText,
  domain: optionalText,
});
export type CrmTarget = z.output<typeof crmTarget>;

const textMap = z.record(z.string(), z.string());

export const actionIntentSchema = z.discriminatedUnion("kind", [
  z.object({
    kind: z.literal("log_activity"),
    target: crmTarget,
    title: text(1, 300),
    body: text(1, 5000),
    occurredAt: optionalText,
  }),
  z.object({
    kind: z.literal("upsert_contact"),
    email: text(3),
    firstName: z.string(),
    lastName: z.string(),
    company: optionalText,
    fields: textMap.optional(),
    externalId: optionalText,
  }),
  z.object({
    kind: z.literal("update_deal"),
    deal: crmTarget,
    stage: optionalText,
    amount: z.number().min(0).optional(),
    note: z.string().max(5000).optional(),
    closeDate: optionalText,
  }),
  z.object({
    kind: z.literal("upsert_company"),
    name: text(1),
    domain: z.string(),
    industry: optionalText,
    fields: textMap.optional(),
    externalId: optionalText,
  }),
  z.object({
    kind: z.literal("create_deal"),
    name: text(1),
    amount: z.number().min(0).optional(),
    stage: z.string(),
    closeDate: optionalText,
    company: z.object({ name: optionalText, domain: optionalText }).optional(),
    externalId: optionalText,
  }),
  z.object({
    kind: z.literal("create_task"),
    title: text(1, 500),
    notes: z.string().max(5000).optional(),
    dueAt: optionalText,
    dueIsDateOnly: z.boolean().optional(),
    priority: z.enum(["high", "medium", "low"]).optional(),
  }),
  z.object({
    kind: z.literal("create_calendar_event"),
    title: text(1, 500),
    notes: z.string().max(5000).optional(),
    startsAt: text(1),
    endsAt: text(1),
  }),
  z.object({
    kind: z.literal("schedule_meeting"),
    title: text(1, 300),
    startsAt: text(1),
    endsAt: text(1),
    attendees: z.array(email).max(50).optional(),
    description: z.string().max(8000).optional(),
    sendInvites: z.boolean().optional(),
  }),
  z.object({
    kind: z.literal("send_message"),
    channel: text(1, 200),
    text: text(1, 4000),
  }),
  z.object({
    kind: z.literal("send_for_signature"),
    recipients: z
      .array(z.object({ email, name: text(1, 200), roleName: z.string().max(100).optional() }))
      .min(1)
      .max(10),
    documentUrl: z.url().optional(),
    documentName: text(1, 255).optional(),
    templateId: text(1, 128).optional(),
    anchorString: text(1, 64).optional(),
    subject: text(1, 300).optional(),
    message: z.string().max(2000).optional(),
  }),
  z.object({
    kind: z.literal("create_invoice"),
    customer: z.object({ externalId: optionalText, displayName: optionalText, email: optionalText }),
    lines: z
      .array(
        z.object({
          item: z.object({ name: optionalText, externalId: optionalText }).optional(),
          description: z.string().max(2000).optional(),
          quantity: z.number().gt(0).optional(),
          unitPrice: z.number().min(0).optional(),
          amount: z.number().min(0),
          taxCode: optionalText,
        }),
      )
      .min(1)
      .max(100),
    currency: z.string().length(3).optional(),
    dueDate: z.string(),
    txnDate: optionalText,
    docNumber: z.string().max(21).optional(),
    memo: z.string().max(2000).optional(),
    sendEmail: z.boolean().optional(),
  }),
  z.object({
    kind: z.literal("upsert_customer"),
    displayName: text(1, 500),
    email: z.string(),
    companyName: z.string(),
    phone: optionalText,
    billingAddress: z
      .object({ line1: optionalText, city: optionalText, region: optionalText, postalCode: optionalText, country: optionalText })
      .optional(),
    notes: z.string().max(2000).optional(),
  }),
  z.object({
    kind: z.literal("draft_email"),
    to: z.array(email).min(1).max(50),
    cc: z.array(email).max(50).optional(),
    subject: text(1, 300),
    body: text(1, 20000),
  }),
]);
export type ActionIntent = z.output<typeof actionIntentSchema>;
export type ActionIntentKind = ActionIntent["kind"];

export const ROUTE_NAMES = [
  "dashboard",
  "meetings",
  "calendar",
  "tasks",
  "documents",
  "people",
  "accounts",
  "insights",
  "knowledge",
  "context",
  "shared",
  "settings",
] as const;

const navigationTarget = z.union([
  z.object({ kind: z.literal("route"), name: z.enum(ROUTE_NAMES) }),
  z.object({
    kind: z.enum(["meeting", "document", "task", "account"]),
    id: z.uuid().optional(),
    ref: text(1, 300).optional(),
  }),
  z.object({ kind: z.literal("person"), ref: text(1, 300) }),
]);

export const navigationIntentSchema = z
  .object({
    kind: z.literal("navigate"),
    target: navigationTarget,
    highlight: z.string().max(200).optional(),
    reason: z.string().max(200).optional(),
  })
  .superRefine((intent, context) => {
    const target = intent.target;
    if (target.kind === "route" || target.kind === "person") return;
    if ((target.id === undefined) === (target.ref === undefined)) {
      context.addIssue({ code: "custom", path: ["target"], message: "Provide exactly one of target.id or target.ref." });
    }
  });
export type NavigationIntent = z.output<typeof navigationIntentSchema>;

export const MAX_STREAM_SOURCES = 20;

/** A web page the live assistant read; opened only when it is http or https. */
export const webSourceSchema = z.object({ url: z.url(), title: text(1, 300) });
export type WebSource = z.output<typeof webSourceSchema>;

export const sourcesEventSchema = z.object({
  type: z.literal("velmor_sources"),
  sources: z.array(webSourceSchema).max(MAX_STREAM_SOURCES),
});

export const searchStateEventSchema = z.object({
  type: z.literal("velmor_search_state"),
  active: z.boolean(),
});

/** A meeting an Ask answer drew on (from the answer's `x-velmor-sources` header). */
export const meetingSourceSchema = z.object({
  id: z.string(),
  title: z.string(),
  date: z.string().optional(),
});
export type MeetingSource = z.output<typeof meetingSourceSchema>;

/** One element of a `velmor_actions` list, or null when it is not a valid intent. */
export function parseActionIntent(value: unknown): ActionIntent | null {
  const parsed = actionIntentSchema.safeParse(value);
  return parsed.success ? parsed.data : null;
}
