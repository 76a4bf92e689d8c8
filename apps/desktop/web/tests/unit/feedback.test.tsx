// Beta feedback against the backend stand-in: sending, the thread with live staff replies
// merged by id, and the error texts of a failed send.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import type { FeedbackMessage } from "../../src/features/feedback";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const service = { kind: "service" } as const;

let standIn: BackendStandIn;
let backend: typeof import("../../src/backend/client");
let toasts: typeof import("../../src/stores/toastStore");
let auth: typeof import("../../src/stores/authStore");
let feedback: typeof import("../../src/features/feedback/feedback");
let widget: typeof import("../../src/features/feedback/FeedbackWidget");

const message = (id: string, createdAt: string, author: "user" | "staff" = "user"): FeedbackMessage => ({
  id,
  author,
  body: id,
  pagePath: "/",
  pageLabel: "Home",
  createdAt,
});

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../src/backend/client");
  toasts = await import("../../src/stores/toastStore");
  auth = await import("../../src/stores/authStore");
  feedback = await import("../../src/features/feedback/feedback");
  widget = await import("../../src/features/feedback/FeedbackWidget");
  // Loading the page modules beside a stand-in takes a while on a busy machine.
}, 30_000);

beforeEach(async () => {
  toasts.useToastStore.getState().clear();
  feedback.useFeedbackPanelStore.getState().setOpen(false);
  standIn.reset({
    tables: {
      feedback_messages: [
        { id: "f1", user_id: ADA.id, author: "user", body: "The export is slow", page_path: "/settings", page_label: "Settings", created_at: "2026-01-01T10:00:00Z" },
      ],
    },
    ownerColumns: { feedback_messages: "user_id" },
    users: [ADA],
  });
  const { data } = await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  auth.useAuthStore.setState({ user: data.user });
});
afterEach(cleanup);
afterAll(() => backend.BackendClient.auth.signOut());

describe("mergeFeedback", () => {
  it("ignores a message it already holds and keeps time order", () => {
    let thread = [message("a", "2026-01-01T10:00:00Z"), message("c", "2026-01-01T12:00:00Z")];
    thread = feedback.mergeFeedback(thread, message("b", "2026-01-01T11:00:00Z", "staff"));
    thread = feedback.mergeFeedback(thread, message("c", "2026-01-01T12:00:00Z"));
    expect(thread.map((m) => m.id)).toEqual(["a", "b", "c"]);
  });
});

describe("submitFeedback", () => {
  it.each([
    [{ status: 500, json: { error: { message: "Feedback is closed for maintenance" } } }, "Feedback is closed for maintenance"],
    [{ status: 200, json: {} }, "No response from server"],
  ])("a failed send (%j) reads %s", async (answer, text) => {
    standIn.scriptFunction("submit-feedback", answer);
    await expect(
      feedback.submitFeedback({ body: "x", pagePath: "/", pageLabel: "Home", appVersion: "dev", platform: "web" }),
    ).rejects.toThrow(text);
  });
});

describe("FeedbackWidget", () => {
  it("loads the thread, shows staff replies live and sends a message tagged with the page", async () => {
    standIn.scriptFunction("submit-feedback", { json: { feedbackId: "f3" } });
    render(<widget.FeedbackWidget pagePath="/tasks?filter=open" pageLabel="Tasks" />);
    fireEvent.click(screen.getByRole("button", { name: "Send beta feedback" }));
    expect(screen.getByText("Tasks")).toBeTruthy();
    await screen.findByText("The export is slow");
    await waitFor(() =>
      expect(backend.BackendClient.getChannels().map((channel) => [channel.subTopic, channel.state])).toEqual([
        [`feedback:${ADA.id}`, "joined"],
      ]),
    );

    standIn.db.insert("feedback_messages", service, [
      { id: "f2", user_id: ADA.id, author: "staff", body: "Thanks, looking into it", page_path: "/settings", page_label: "Settings", created_at: "2026-01-01T11:00:00Z" },
    ]);
    await screen.findByText("Thanks, looking into it");
    expect(screen.getByText("Velmor team")).toBeTruthy();

    const input = screen.getByPlaceholderText("Share feedback about this page…");
    fireEvent.change(input, { target: { value: "  Love the new banner  " } });
    fireEvent.keyDown(input, { key: "Enter" });
    await waitFor(() => expect(screen.getAllByTestId("feedback-message")).toHaveLength(3));
    expect((input as HTMLTextAreaElement).value).toBe("");
    expect(standIn.functions.calls.at(-1)?.body).toEqual({
      body: "Love the new banner",
      pagePath: "/tasks?filter=open",
      pageLabel: "Tasks",
      appVersion: "dev",
      platform: expect.any(String),
    });
    // The realtime copy of the stored row is not shown twice.
    standIn.db.insert("feedback_messages", service, [
      { id: "f3", user_id: ADA.id, author: "user", body: "Love the new banner", page_path: "/tasks", page_label: "Tasks", created_at: new Date().toISOString() },
    ]);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(screen.getAllByTestId("feedback-message").map((node) => node.textContent)).toEqual([
      "The export is slow",
      "Thanks, looking into it",
      "Love the new banner",
    ]);

    fireEvent.click(screen.getByRole("button", { name: "Close feedback" }));
    await waitFor(() => expect(backend.BackendClient.getChannels()).toHaveLength(0));
  });

  it("keeps the text and says why when the send fails", async () => {
    standIn.scriptFunction("submit-feedback", { status: 503, json: { error: { message: "Try again later" } } });
    act(() => feedback.useFeedbackPanelStore.getState().setOpen(true));
    render(<widget.FeedbackWidget pagePath="/" pageLabel="Velmor" />);
    const input = screen.getByPlaceholderText("Share feedback about this page…");
    expect(screen.getByRole("button", { name: "Send" }).hasAttribute("disabled")).toBe(true);
    fireEvent.change(input, { target: { value: "It broke" } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    await waitFor(() =>
      expect(toasts.useToastStore.getState().toasts).toMatchObject([
        { variant: "error", title: "Couldn't send feedback", description: "Try again later" },
      ]),
    );
    expect((input as HTMLTextAreaElement).value).toBe("It broke");
  });

  it("sends nothing under the next user's session once the user changes, and drops the typed text", async () => {
    standIn.scriptFunction("submit-feedback", { json: { feedbackId: "f9" } });
    act(() => feedback.useFeedbackPanelStore.getState().setOpen(true));
    render(<widget.FeedbackWidget pagePath="/" pageLabel="Velmor" />);
    await screen.findByText("The export is slow");
    const input = screen.getByPlaceholderText("Share feedback about this page…");
    fireEvent.change(input, { target: { value: "Ada's private note" } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    act(() => auth.useAuthStore.setState({ user: { ...auth.useAuthStore.getState().user!, id: "someone-else" } }));
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(standIn.functions.calls.filter((call) => call.name === "submit-feedback")).toEqual([]);
    expect((input as HTMLTextAreaElement).value).toBe("");
    expect(screen.queryByText("Ada's private note")).toBeNull();
  });
});
