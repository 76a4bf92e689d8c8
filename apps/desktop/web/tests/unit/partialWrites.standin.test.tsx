// Writes that fail partway, against the stand-in: each is reported as it happened (counts
// from what was written, a failed step undone or told with what is left, a failed dispatch
// kept for another try), and a share that would be dead on arrival is not made.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, ScriptedCall } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ME = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000d1", email: "ada@example.com", password: "correct horse battery" };
/** Who signs in on the same machine while one of ME's edits still runs. */
const NEXT = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000d2", email: "bea@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let knowledge: typeof import("../../src/features/knowledge");
let assist: typeof import("../../src/features/assist");
let sharing: typeof import("../../src/features/sharing");
let toasts: typeof import("../../src/stores/toastStore");

beforeAll(async () => {
  standIn = await useStandIn({ users: [ME, NEXT] });
  knowledge = await import("../../src/features/knowledge");
  assist = await import("../../src/features/assist");
  sharing = await import("../../src/features/sharing");
  toasts = await import("../../src/stores/toastStore");
  const { useAuthStore } = await import("../../src/stores/authStore");
  await useAuthStore.getState().init();
  expect((await useAuthStore.getState().signIn({ email: ME.email, password: ME.password })).ok).toBe(true);
}, 60_000);

beforeEach(() => {
  toasts.useToastStore.getState().clear();
  standIn.db.reset({
    users: [ME, NEXT],
    anyTable: true,
    tables: {
      // "Ann Lee" is one entry of two stored members; "Bob Ray" one of one.
      brain_entities: [
        { id: "p-ann", canonical_name: "Ann Lee", kind: "person", aliases: [], mention_count: 3 },
        { id: "p-ann-2", canonical_name: "Ann Lee", kind: "person", aliases: [], mention_count: 1 },
        { id: "p-bob", canonical_name: "Bob Ray", kind: "person", aliases: [], mention_count: 2 },
      ],
      meetings: [{ id: "m1", owner_id: ME.id, title: "Pricing sync", status: "completed" }],
    },
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const shownToasts = () => toasts.useToastStore.getState().toasts.map((toast) => [toast.variant, toast.title, toast.description]);
const storedNames = () => standIn.db.rows("brain_entities").map((row) => [row.id, row.canonical_name]);
const body = (call: ScriptedCall) => call.body as Record<string, unknown>;

/** The delete procedure removes only `gone` of the ids it is given, and says how many it removed. */
function deleting(gone: string[]) {
  standIn.scriptProcedure("brain_delete_entities", (call) => {
    const asked = body(call).p_entity_ids as string[];
    const removed = standIn.db.delete("brain_entities", { kind: "service" }, (row) => asked.includes(row.id as string) && gone.includes(row.id as string));
    return { json: { deleted: removed.length, blocked: 0 } };
  });
}

async function deleteEveryone() {
  render(
    <MemoryRouter>
      <knowledge.EntityList kind="person" searchPlaceholder="Search people by name…" emptyTitle="No people yet" emptyHint="" />
    </MemoryRouter>,
  );
  await screen.findByText("2 people", undefined, { timeout: 10_000 });
  fireEvent.click(screen.getByRole("button", { name: /Select$/ }));
  fireEvent.click(screen.getByText("Ann Lee"));
  fireEvent.click(screen.getByText("Bob Ray"));
  fireEvent.click(screen.getByRole("button", { name: /Delete 2$/ }));
  const dialog = await screen.findByRole("dialog");
  await act(async () => void fireEvent.click(within(dialog).getByRole("button", { name: "Delete 2" })));
}

describe("writes that fail partway", { timeout: 30_000 }, () => {
  it.each([
    // One member of the grouped "Ann Lee" stays: one of the two entries the user chose is left.
    ["some entries stay", ["p-ann", "p-bob"], ["warning", "Deleted 1 of 2 entries", "1 entry couldn't be deleted and is still listed."]],
    ["nothing is deleted", [], ["error", "Couldn't delete", "Nothing was deleted: the entries are still in your brain."]],
  ])("the people delete counts the entries deleted: %s", async (_name, gone, toast) => {
    deleting(gone);
    await deleteEveryone();
    await waitFor(() => expect(shownToasts()).toEqual([toast]));
  });

  it("a rename of a grouped entry that fails on its second member gives the first its name back", async () => {
    standIn.scriptProcedure("brain_update_entity", (call) => {
      const { p_entity: id, p_name: name } = body(call);
      if (id === "p-ann-2") return { status: 400, json: { code: "P0001", message: "the entity is being merged" } };
      standIn.db.update("brain_entities", { kind: "service" }, (row) => row.id === id, { canonical_name: name });
      return { json: null };
    });
    render(
      <MemoryRouter initialEntries={["/entity/p-ann"]}>
        <Routes>
          <Route path="entity/:id" element={<knowledge.EntityPage />} />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.click(await screen.findByRole("button", { name: /Edit$/ }, { timeout: 10_000 }));
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Ann Leigh" } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save" })));
    await waitFor(() => expect(shownToasts()).toEqual([["error", "Couldn't rename", "the entity is being merged. Nothing was renamed."]]));
    expect(storedNames()).toEqual([
      ["p-ann", "Ann Lee"],
      ["p-ann-2", "Ann Lee"],
      ["p-bob", "Bob Ray"],
    ]);
  });

  it("a delete of a grouped entry that fails on its second member says how far it got and shows what is left", async () => {
    standIn.scriptProcedure("brain_delete_entity", (call) => {
      const id = body(call).p_entity;
      if (id === "p-ann-2") return { status: 400, json: { code: "P0001", message: "the entity is being merged" } };
      standIn.db.delete("brain_entities", { kind: "service" }, (row) => row.id === id);
      return { json: null };
    });
    render(
      <MemoryRouter initialEntries={["/entity/p-ann-2"]}>
        <Routes>
          <Route path="entity/:id" element={<knowledge.EntityPage />} />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.click(await screen.findByRole("button", { name: /Edit$/ }, { timeout: 10_000 }));
    fireEvent.click(screen.getByRole("button", { name: /Delete entity$/ }));
    const versionBefore = knowledge.BrainVersion.getState().version;
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Confirm" })));
    await waitFor(() =>
      expect(shownToasts()).toEqual([["error", "Couldn't delete", "the entity is being merged. 1 of 2 records were deleted before it stopped."]]),
    );
    // The pages read the knowledge base again: what is left shows.
    expect(knowledge.BrainVersion.getState().version).toBe(versionBefore + 1);
    expect(storedNames()).toEqual([
      ["p-ann-2", "Ann Lee"],
      ["p-bob", "Bob Ray"],
    ]);
  });

  it("an earlier Ask review whose dispatch fails stays under its answer with its intents and runs again on Try again", async () => {
    const agent = assist.useAgentCommandStore;
    const slack = { kind: "send_message", channel: "#sales", text: "Recap: Acme signed" };
    agent.getState().hydrate("Post the recap", { summary: "", intents: [slack] });
    const first = agent.getState().reviewId;
    let answer: ((reply: object) => void) | undefined;
    standIn.functions.set("dispatch-actions", () => new Promise((resolve) => (answer = resolve)));
    const running = agent.getState().confirm();
    await waitFor(() => expect(answer).toBeDefined());
    // The next answer proposes its own actions while the first still runs.
    agent.getState().hydrate("Remind me", { summary: "", intents: [{ kind: "create_task", title: "Send the contract" }] });
    answer!({ status: 502, json: { error: { message: "Slack is down" } } });
    await running;

    render(
      <MemoryRouter>
        <assist.ActionReviewPanel reviewId={first} />
      </MemoryRouter>,
    );
    const failure = screen.getByRole("alert");
    expect(failure.textContent).toContain("Couldn't run those actions");
    expect(failure.textContent).toContain("Slack is down");
    expect(screen.getByText("Post to Slack")).toBeTruthy();
    const applied = { intent_kind: "send_message", connector_id: "slack", status: "applied", external_url: "https://slack.example/p/1", ledger_id: "w1", error: null };
    standIn.functions.set("dispatch-actions", { json: { results: [applied], undo_window_ms: 300_000 } });
    await act(async () => void fireEvent.click(within(failure).getByRole("button", { name: "Try again" })));
    expect((await screen.findByTestId("action-result")).textContent).toContain("Post to Slack");
    expect(standIn.functions.calls.filter((call) => call.name === "dispatch-actions").map((call) => body(call).intents)).toEqual([[slack], [slack]]);
  });

  it("the people delete overtaken by a change of user reads nothing back and shows the next user nothing", async () => {
    const { useAuthStore } = await import("../../src/stores/authStore");
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    standIn.scriptProcedure("brain_delete_entities", async () => {
      await answered;
      return { json: { deleted: 3, blocked: 0 } };
    });
    await deleteEveryone();
    const realFetch = globalThis.fetch;
    const readsAfter: string[] = [];
    try {
      await useAuthStore.getState().signOut();
      expect((await useAuthStore.getState().signIn(NEXT)).ok).toBe(true);
      globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
        const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
        if (url.includes("/rest/v1/brain_entities")) readsAfter.push(url);
        return realFetch(input, init);
      };
      answer();
      await waitFor(() => expect(screen.queryByRole("button", { name: "Deleting…" })).toBeNull());
      expect(readsAfter).toEqual([]);
      expect(shownToasts()).toEqual([]);
    } finally {
      globalThis.fetch = realFetch;
      await useAuthStore.getState().signOut();
      expect((await useAuthStore.getState().signIn(ME)).ok).toBe(true);
    }
  });

  it("an entity's delete overtaken by a change of user sends nothing more and shows the next user nothing", async () => {
    const { useAuthStore } = await import("../../src/stores/authStore");
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    const asked: string[] = [];
    standIn.scriptProcedure("brain_delete_entity", async (call) => {
      asked.push(body(call).p_entity as string);
      await answered;
      return { json: null };
    });
    render(
      <MemoryRouter initialEntries={["/entity/p-ann"]}>
        <Routes>
          <Route path="entity/:id" element={<knowledge.EntityPage />} />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.click(await screen.findByRole("button", { name: /Edit$/ }, { timeout: 10_000 }));
    fireEvent.click(screen.getByRole("button", { name: /Delete entity/ }));
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Confirm" })));
    await waitFor(() => expect(asked).toEqual(["p-ann"]));

    try {
      await useAuthStore.getState().signOut();
      expect((await useAuthStore.getState().signIn(NEXT)).ok).toBe(true);
      answer();
      await waitFor(() => expect((screen.getByRole("button", { name: "Confirm" }) as HTMLButtonElement).disabled).toBe(false));
      expect(asked).toEqual(["p-ann"]);
      expect(shownToasts()).toEqual([]);
    } finally {
      await useAuthStore.getState().signOut();
      expect((await useAuthStore.getState().signIn(ME)).ok).toBe(true);
    }
  });

  it("a merge of duplicates overtaken by a change of user shows the next user nothing of it", async () => {
    const { useAuthStore } = await import("../../src/stores/authStore");
    standIn.db.insert("brain_entities", { kind: "service" }, [
      { id: "p-jon", canonical_name: "Jonathan Smith", kind: "person", aliases: [], mention_count: 2 },
      { id: "p-john", canonical_name: "Johnathan Smith", kind: "person", aliases: [], mention_count: 1 },
    ]);
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    const merged: unknown[] = [];
    standIn.scriptProcedure("merge_entities", async (call) => {
      merged.push(call.body);
      await answered;
      return { json: null };
    });
    render(
      <MemoryRouter>
        <knowledge.EntityList kind="person" searchPlaceholder="Search people by name…" emptyTitle="No people yet" emptyHint="" />
      </MemoryRouter>,
    );
    fireEvent.click(await screen.findByRole("button", { name: /review & merge/ }, { timeout: 10_000 }));
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: /^Merge 1 into/ })));
    await waitFor(() => expect(merged).toHaveLength(1));

    try {
      await useAuthStore.getState().signOut();
      expect((await useAuthStore.getState().signIn(NEXT)).ok).toBe(true);
      answer();
      await waitFor(() => expect((screen.getByRole("button", { name: /^Merge 1 into/ }) as HTMLButtonElement).disabled).toBe(false));
      expect(shownToasts()).toEqual([]);
    } finally {
      await useAuthStore.getState().signOut();
      expect((await useAuthStore.getState().signIn(ME)).ok).toBe(true);
    }
  });

  it("a share whose expiry has already passed is refused with a message and nothing is sent", async () => {
    const created: unknown[] = [];
    standIn.scriptFunction("share-create", (call) => {
      created.push(call.body);
      return { json: { share: { id: "s1", meeting_id: "m1", status: "sent" }, email_sent: true } };
    });
    render(<sharing.ShareDialog open onOpenChange={() => undefined} meetingId="m1" meetingTitle="Pricing sync" />);
    // 18:00: "Today" ends at 17:00, an hour ago.
    vi.useFakeTimers({ toFake: ["Date"], now: new Date(2026, 2, 10, 18, 0) });
    fireEvent.click(screen.getByRole("button", { name: "Indefinite — until you revoke" }));
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    const recipients = screen.getByPlaceholderText(/@/);
    fireEvent.change(recipients, { target: { value: "bob@example.com" } });
    fireEvent.keyDown(recipients, { key: "Enter" });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Send share" })));
    expect(screen.getByRole("alert").textContent).toBe("That expiry has already passed. Pick a later day, or no expiry.");
    await expect(
      sharing.useShareStore.getState().createShare({
        meetingId: "m1",
        recipientEmail: "bob@example.com",
        scopeSummary: true,
        scopeTranscript: false,
        expiresAt: new Date(2026, 2, 9, 17, 0),
      }),
    ).rejects.toThrow("That expiry has already passed.");
    vi.useRealTimers();
    expect(created).toEqual([]);
    expect(shownToasts()).toEqual([]);
  });
});
