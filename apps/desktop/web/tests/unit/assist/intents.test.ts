// What an answer may propose, and how a proposal reads before anyone confirms it.
import { describe, expect, it } from "vitest";
import { askSuggestions } from "../../../src/features/assist/askSuggestions";
import { describeIntent } from "../../../src/features/assist/describeIntent";
import { webUrlOrNull } from "../../../src/features/assist/externalLinks";
import { intentPayloadRows } from "../../../src/features/assist/intentPayload";
import { actionIntentSchema, navigationIntentSchema, parseActionIntent } from "../../../src/features/assist/schemas";

const UUID = "6f1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10";

describe("intent schemas", () => {
  it("keeps only the listed fields, and rejects an unknown kind", () => {
    expect(parseActionIntent({ kind: "send_message", channel: "#sales", text: "Hi", token: "x", extra: 1 })).toEqual({
      kind: "send_message",
      channel: "#sales",
      text: "Hi",
    });
    expect(
      parseActionIntent({ kind: "log_activity", target: { kind: "deal", name: "Acme", secret: 1 }, title: "t", body: "b" }),
    ).toEqual({ kind: "log_activity", target: { kind: "deal", name: "Acme" }, title: "t", body: "b" });
    expect(parseActionIntent({ kind: "delete_everything" })).toBeNull();
    expect(parseActionIntent("create_task")).toBeNull();
  });

  it.each([
    ["a title at its bound", { kind: "create_task", title: "t".repeat(500) }, true],
    ["a title past its bound", { kind: "create_task", title: "t".repeat(501) }, false],
    ["an empty message", { kind: "send_message", channel: "c", text: "" }, false],
    ["50 attendees", { kind: "schedule_meeting", title: "t", startsAt: "a", endsAt: "b", attendees: Array(50).fill("a@b.co") }, true],
    ["51 attendees", { kind: "schedule_meeting", title: "t", startsAt: "a", endsAt: "b", attendees: Array(51).fill("a@b.co") }, false],
    ["an attendee that is no address", { kind: "schedule_meeting", title: "t", startsAt: "a", endsAt: "b", attendees: ["bob"] }, false],
    ["no signers", { kind: "send_for_signature", recipients: [] }, false],
    ["11 signers", { kind: "send_for_signature", recipients: Array(11).fill({ email: "a@b.co", name: "A" }) }, false],
    ["a negative amount", { kind: "create_deal", name: "d", stage: "s", amount: -1 }, false],
    ["a zero quantity", { kind: "create_invoice", customer: {}, dueDate: "d", lines: [{ amount: 1, quantity: 0 }] }, false],
    ["a two-letter currency", { kind: "create_invoice", customer: {}, dueDate: "d", lines: [{ amount: 1 }], currency: "EU" }, false],
    ["an invoice without lines", { kind: "create_invoice", customer: {}, dueDate: "d", lines: [] }, false],
    ["an unknown priority", { kind: "create_task", title: "t", priority: "urgent" }, false],
    ["a draft to nobody", { kind: "draft_email", to: [], subject: "s", body: "b" }, false],
  ])("%s", (_name, intent, valid) => {
    expect(actionIntentSchema.safeParse(intent).success).toBe(valid);
  });

  it("navigation targets need exactly one of id and ref", () => {
    const target = (value: object) => navigationIntentSchema.safeParse({ kind: "navigate", target: value });
    expect(target({ kind: "route", name: "tasks" }).success).toBe(true);
    expect(target({ kind: "route", name: "admin" }).success).toBe(false);
    expect(target({ kind: "meeting", id: UUID }).success).toBe(true);
    expect(target({ kind: "meeting", ref: "Acme kickoff" }).success).toBe(true);
    expect(target({ kind: "person", ref: "Ana" }).success).toBe(true);
    for (const both of [{ kind: "task" }, { kind: "task", id: UUID, ref: "x" }]) {
      const result = target(both);
      expect(result.success).toBe(false);
      expect(result.error?.issues).toEqual([
        expect.objectContaining({ path: ["target"], message: "Provide exactly one of target.id or target.ref." }),
      ]);
    }
  });
});

describe("describeIntent", () => {
  it.each([
    [{ kind: "create_task", title: "Call Ana" }, "Create task", "Call Ana", false],
    [{ kind: "create_calendar_event", title: "Hold", startsAt: "a", endsAt: "b" }, "Add calendar hold", "Hold", false],
    [{ kind: "schedule_meeting", title: "Sync", startsAt: "a", endsAt: "b", attendees: ["a@b.co"] }, "Schedule meeting", "Sync · 1 invitee", true],
    [{ kind: "schedule_meeting", title: "Sync", startsAt: "a", endsAt: "b", attendees: ["a@b.co", "c@d.co"] }, "Schedule meeting", "Sync · 2 invitees", true],
    [{ kind: "schedule_meeting", title: "Sync", startsAt: "a", endsAt: "b" }, "Schedule meeting", "Sync", true],
    [{ kind: "send_message", channel: "#sales", text: "t" }, "Post to Slack", "#sales", true],
    [{ kind: "send_message", channel: "sales", text: "t" }, "Post to Slack", "#sales", true],
    [{ kind: "send_for_signature", recipients: [{ email: "a@b.co", name: "Ana" }, { email: "c@d.co", name: "Bo" }] }, "Send for e-signature", "Ana, Bo", true],
    [{ kind: "log_activity", target: { kind: "company", domain: "acme.com" }, title: "Call", body: "b" }, "Log CRM activity", "Call · company acme.com", true],
    [{ kind: "log_activity", target: {}, title: "Call", body: "b" }, "Log CRM activity", "Call", true],
    [{ kind: "upsert_contact", email: "a@b.co", firstName: "A", lastName: "B" }, "Save CRM contact", "a@b.co", true],
    [{ kind: "upsert_company", name: "Acme", domain: "acme.com" }, "Save CRM company", "Acme · acme.com", true],
    [{ kind: "update_deal", deal: { externalId: "D1" }, stage: "Won" }, "Update deal", "D1 → Won", true],
    [{ kind: "update_deal", deal: {} }, "Update deal", "deal", true],
    [{ kind: "create_deal", name: "Big", stage: "s" }, "Create deal", "Big", true],
    [{ kind: "create_invoice", customer: {}, dueDate: "d", lines: [{ amount: 1 }] }, "Create invoice", null, true],
    [{ kind: "upsert_customer", displayName: "Acme", email: "", companyName: "" }, "Save customer", "Acme", true],
    [{ kind: "draft_email", to: ["a@b.co"], subject: "Hi", body: "b" }, "Draft email", "Hi", false],
    [{ kind: "teleport" }, "teleport", null, true],
    // an unchecked intent from a typed command that lacks its fields keeps its label
    [{ kind: "send_message" }, "Post to Slack", null, true],
  ])("%j", (intent, label, detail, external) => {
    expect(describeIntent(intent)).toEqual({ label, detail, external });
  });
});

describe("askSuggestions", () => {
  const hubspot = { label: "HubSpot", actions: ["upsert_company", "log_activity", "schedule_meeting"] };
  const slack = { label: "Slack", actions: ["send_message"] };
  const docusign = { label: "DocuSign", actions: ["send_for_signature"] };
  const quickbooks = { label: "QuickBooks", actions: ["create_invoice"] };

  it.each([
    [
      "nothing connected",
      [],
      null,
      [
        "What did I commit to this week?",
        "Summarize my last meeting",
        "What follow-ups am I still owing people?",
        "Create a task to follow up with your latest account on Friday",
      ],
    ],
    [
      "tools in catalogue order, cut to six",
      [hubspot, slack, docusign, quickbooks],
      "  Acme  ",
      [
        "What did I commit to this week?",
        "Summarize my last meeting",
        "What follow-ups am I still owing people?",
        "Add what we know about Acme to HubSpot",
        "Schedule a follow-up with Acme next week",
        "Post a recap of my last meeting to Slack",
      ],
    ],
    [
      "a repeated text once",
      [{ label: "Cal", actions: ["schedule_meeting"] }, { label: "Cal 2", actions: ["schedule_meeting"] }],
      "",
      [
        "What did I commit to this week?",
        "Summarize my last meeting",
        "What follow-ups am I still owing people?",
        "Schedule a follow-up with your latest account next week",
        "Create a task to follow up with your latest account on Friday",
      ],
    ],
  ])("%s", (_name, connectors, account, expected) => {
    expect(askSuggestions(connectors, account)).toEqual(expected);
  });
});

describe("review payload and links", () => {
  it("lists every field that leaves the application", () => {
    expect(
      intentPayloadRows({
        kind: "create_invoice",
        customer: { displayName: "Acme", email: "ap@acme.com" },
        lines: [
          { description: "Seats", quantity: 3, unitPrice: 10, amount: 30 },
          { item: { name: "Setup" }, amount: 0 },
        ],
        sendEmail: true,
      }),
    ).toEqual([
      { label: "Customer · Display name", value: "Acme" },
      { label: "Customer · Email", value: "ap@acme.com" },
      { label: "Lines 1 · Description", value: "Seats" },
      { label: "Lines 1 · Quantity", value: "3" },
      { label: "Lines 1 · Unit price", value: "10" },
      { label: "Lines 1 · Amount", value: "30" },
      { label: "Lines 2 · Item · Name", value: "Setup" },
      { label: "Lines 2 · Amount", value: "0" },
      { label: "Send email", value: "yes" },
    ]);
    expect(
      intentPayloadRows({ kind: "schedule_meeting", title: "Sync", attendees: ["a@b.co", "c@d.co"], sendInvites: false }),
    ).toEqual([
      { label: "Title", value: "Sync" },
      { label: "Attendees", value: "a@b.co, c@d.co" },
      { label: "Send invites", value: "no" },
    ]);
  });

  it.each([
    ["https://crm.example.com/deal/1", "https://crm.example.com/deal/1"],
    ["http://example.com", "http://example.com"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["data:text/html,hi", null],
    ["//evil.example", null],
    ["not a url", null],
    [null, null],
  ])("opens %s only as a web page", (url, expected) => {
    expect(webUrlOrNull(url)).toBe(expected);
  });
});
