// What the person confirming actions sees: every field that will leave the application,
// and links that open only when they are web pages.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter } from "react-router";

const opened: string[] = [];
vi.mock("../../../src/native", async (original) => ({ ...(await original<object>()), openWebLink: async (url: string) => void opened.push(url) }));

const { ActionReviewPanel } = await import("../../../src/features/assist/components/ActionReviewPanel");
const { useAgentCommandStore } = await import("../../../src/features/assist/agentCommandStore");
const { useAskDrawerStore } = await import("../../../src/features/assist/askDrawerStore");
const { AskDrawer } = await import("../../../src/features/assist/components/AskDrawer");
const { ChatBubble } = await import("../../../src/features/copilot/components/ChatBubble");

afterEach(() => {
  cleanup();
  opened.length = 0;
  useAgentCommandStore.getState().clear();
  useAskDrawerStore.getState().reset();
});

const INTENTS = [
  { kind: "send_message", channel: "#sales", text: "Acme signed for 40 seats" },
  { kind: "schedule_meeting", title: "Follow-up", startsAt: "2026-12-18T10:00", endsAt: "2026-12-18T10:30", attendees: ["ana@acme.com", "bo@acme.com"], sendInvites: true },
  { kind: "send_for_signature", recipients: [{ email: "cfo@acme.com", name: "Dana" }], documentUrl: "https://docs.example.com/msa.pdf" },
  { kind: "create_invoice", customer: { displayName: "Acme" }, dueDate: "2027-01-15", lines: [{ description: "Seats", quantity: 40, amount: 4000 }] },
];

function card(label: string) {
  return within(screen.getAllByTestId("intent-card").find((element) => element.textContent?.includes(label))!);
}

describe("ActionReviewPanel", () => {
  it("shows every outgoing field before the run button", () => {
    useAgentCommandStore.getState().hydrate("q", { summary: "", intents: INTENTS });
    const reviewId = useAgentCommandStore.getState().reviewId;
    render(<ActionReviewPanel reviewId={reviewId} />);
    expect(card("Post to Slack").getByText("Acme signed for 40 seats")).toBeTruthy();
    const meeting = card("Schedule meeting");
    expect(meeting.getByText("ana@acme.com, bo@acme.com")).toBeTruthy();
    expect(meeting.getByText("Send invites").nextSibling?.textContent).toBe("yes");
    const signature = card("Send for e-signature");
    expect(signature.getByText("cfo@acme.com")).toBeTruthy();
    expect(signature.getByText("https://docs.example.com/msa.pdf")).toBeTruthy();
    const invoice = card("Create invoice");
    expect(invoice.getByText("Lines 1 · Description").nextSibling?.textContent).toBe("Seats");
    expect(invoice.getByText("Lines 1 · Amount").nextSibling?.textContent).toBe("4000");
    expect(screen.getAllByText("external")).toHaveLength(4);
    expect(screen.getByRole("button", { name: "Run 4 actions" })).toBeTruthy();
    // another answer's review is not shown here
    cleanup();
    render(<ActionReviewPanel reviewId={reviewId - 1} />);
    expect(screen.queryByTestId("action-review")).toBeNull();
  });

  it("opens a result's page only when it is http or https, and offers undo for applied writes", () => {
    useAgentCommandStore.setState({
      reviewId: 7,
      command: "q",
      phase: "results",
      results: [
        { intent_kind: "send_message", connector_id: "slack", status: "applied", external_url: "https://slack.example/p/1", ledger_id: "w1", error: null },
        { intent_kind: "create_deal", connector_id: "crm", status: "applied", external_url: "javascript:alert(1)", ledger_id: "w2", error: null },
        { intent_kind: "log_activity", connector_id: null, status: "failed", external_url: null, ledger_id: null, error: "CRM refused" },
      ],
      undoing: "w2",
    });
    render(<ActionReviewPanel reviewId={7} />);
    const rows = screen.getAllByTestId("action-result");
    fireEvent.click(within(rows[0]).getByText("View"));
    expect(opened).toEqual(["https://slack.example/p/1"]);
    expect(within(rows[1]).queryByText("View")).toBeNull();
    expect(within(rows[1]).getByText("javascript:alert(1)").tagName).toBe("SPAN");
    expect((within(rows[1]).getByRole("button", { name: "Undo" }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(rows[2]).getByText("CRM refused")).toBeTruthy();
    expect(within(rows[2]).queryByRole("button")).toBeNull();
    act(() => useAgentCommandStore.setState({ undone: ["w1"], undoing: null }));
    expect(within(rows[0]).getByText("undone")).toBeTruthy();
    expect(within(rows[0]).queryByRole("button", { name: "Undo" })).toBeNull();
  });
});

describe("reviews in the Ask drawer", () => {
  const answer = (text: string, reviewId: number) => [
    { role: "user" as const, text: "Tidy up after the Acme call" },
    { role: "assistant" as const, text, streaming: false, actionsCommand: "Tidy up after the Acme call", actionsReview: reviewId },
  ];

  it("shows each review under its own answer, also for a question asked twice, and holds the input while actions run", () => {
    vi.spyOn(console, "error").mockImplementation(() => {}); // the drawer's integrations are not connected here
    useAgentCommandStore.setState({
      reviewId: 2,
      phase: "review",
      command: "Tidy up after the Acme call",
      intents: [{ kind: "create_task", title: "Send the contract" }],
      earlier: { 1: { phase: "dispatching", results: [] } },
    });
    useAskDrawerStore.setState({ open: true, messages: [...answer("Posting the recap.", 1), ...answer("Adding a task.", 2)] });
    render(
      <MemoryRouter>
        <AskDrawer />
      </MemoryRouter>,
    );
    const [first, second] = screen.getAllByTestId("ask-answer");
    const input = screen.getByPlaceholderText("Ask anything, or tell Velmor to do something…") as HTMLInputElement;
    expect(within(first).getByText("Running your actions…")).toBeTruthy();
    expect(within(first).queryByRole("button", { name: /^Run/ })).toBeNull();
    expect(within(second).getByRole("button", { name: "Run 1 action" })).toBeTruthy();
    expect(input.disabled).toBe(true);

    const posted = { intent_kind: "send_message", connector_id: "slack", status: "applied" as const, external_url: "https://slack.example/p/1", ledger_id: "w1", error: null };
    act(() => useAgentCommandStore.setState({ earlier: { 1: { phase: "results", results: [posted] } } }));
    expect(within(first).getByTestId("action-result").textContent).toContain("Post to Slack");
    expect(within(first).getByRole("button", { name: "Undo" })).toBeTruthy();
    expect(within(second).getByRole("button", { name: "Run 1 action" })).toBeTruthy();
    expect(input.disabled).toBe(false);
  });
});

describe("ChatBubble sources", () => {
  it("labels sources by host and opens only web pages", () => {
    render(
      <MemoryRouter>
        <ChatBubble
          message={{
            role: "assistant",
            text: "Answer",
            streaming: false,
            sources: [
              { url: "https://www.example.com/a", title: "A" },
              { url: "file:///etc/passwd", title: "B" },
            ],
          }}
        />
      </MemoryRouter>,
    );
    fireEvent.click(screen.getByText("example.com"));
    expect(opened).toEqual(["https://www.example.com/a"]);
    expect(screen.getByTitle("B").tagName).toBe("SPAN");
  });
});
