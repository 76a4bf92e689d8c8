// Knowledge components against the backend stand-in through the real client: a backend
// without the digest tables, and what the account card tells the user when a save fails.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Seed } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

const ME = { id: "22222222-2222-4222-8222-222222222222", email: "me@example.com", password: "my long password" };

let standIn: BackendStandIn;
let DigestPrefsCard: typeof import("./components/DigestPrefsCard").DigestPrefsCard;
let AccountDetail: typeof import("./components/AccountDetail").AccountDetail;
let EntityList: typeof import("./components/EntityList").EntityList;
let EntityPage: typeof import("./pages/EntityPage").EntityPage;
let AccountTagPicker: typeof import("./components/AccountTagPicker").AccountTagPicker;
let InsightsPage: typeof import("./pages/InsightsPage").InsightsPage;
let ProfileContextView: typeof import("./components/ProfileContextView").ProfileContextView;
let ProfileContextReviewPage: typeof import("./pages/ProfileContextPages").ProfileContextReviewPage;
let auth: typeof import("../../stores/authStore");
let accounts: typeof import("./accountStore");
let toasts: typeof import("../../stores/toastStore");

/** Tables and scripts afresh; the signed-in session stays. */
function seed({ rpc, ...extra }: Partial<Seed>) {
  standIn.db.reset({ users: [ME], anyTable: true, ...extra });
  for (const [name, script] of Object.entries(rpc ?? {})) standIn.scriptProcedure(name, script);
}

const shownToasts = () => toasts.useToastStore.getState().toasts.map((toast) => [toast.variant, toast.title, toast.description]);

beforeAll(async () => {
  standIn = await useStandIn({ users: [ME] });
  ({ DigestPrefsCard } = await import("./components/DigestPrefsCard"));
  ({ AccountDetail } = await import("./components/AccountDetail"));
  ({ EntityList } = await import("./components/EntityList"));
  ({ EntityPage } = await import("./pages/EntityPage"));
  ({ AccountTagPicker } = await import("./components/AccountTagPicker"));
  ({ InsightsPage } = await import("./pages/InsightsPage"));
  ({ ProfileContextView } = await import("./components/ProfileContextView"));
  ({ ProfileContextReviewPage } = await import("./pages/ProfileContextPages"));
  auth = await import("../../stores/authStore");
  accounts = await import("./accountStore");
  toasts = await import("../../stores/toastStore");
  const { useAuthStore } = await import("../../stores/authStore");
  await useAuthStore.getState().init();
  expect((await useAuthStore.getState().signIn({ email: ME.email, password: ME.password })).ok).toBe(true);
}, 30_000);

beforeEach(() => toasts.useToastStore.getState().clear());
afterEach(cleanup);

describe("the digest card on a backend without the digest tables", () => {
  it.each(["42P01", "PGRST205"])("shows the card, and on a change says the tables aren't deployed (%s)", async (code) => {
    seed({
      tables: { workspace_members: [{ workspace_id: "w1", user_id: ME.id, role: "owner" }] },
      rpc: { workspace_roster: { json: [{ user_id: ME.id, role: "owner", full_name: "Me", email: ME.email }] } },
      tableFailures: { workspace_digest_policy: { code, status: 404 }, user_digest_prefs: { code, status: 404 } },
    });
    render(<DigestPrefsCard />);
    const toggle = await screen.findByRole("switch", { name: "In-app digest" }, { timeout: 10_000 });
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByText(/aren't deployed yet/)).toBeNull();

    await act(async () => void fireEvent.click(toggle));
    await screen.findByText(/The digest preference tables aren't deployed yet/, undefined, { timeout: 10_000 });
    expect(screen.getByRole("switch", { name: "In-app digest" })).toHaveProperty("disabled", true);
    expect(shownToasts()).toEqual([]);
  });

  it("shows a real failure of the same write as an error", async () => {
    seed({
      tables: { workspace_members: [{ workspace_id: "w1", user_id: ME.id, role: "owner" }] },
      rpc: { workspace_roster: { json: [{ user_id: ME.id, role: "owner", full_name: "Me", email: ME.email }] } },
      tableFailures: { user_digest_prefs: { code: "42501", message: "permission denied", methods: ["POST"] } },
    });
    render(<DigestPrefsCard />);
    const toggle = await screen.findByRole("switch", { name: "In-app digest" }, { timeout: 10_000 });
    await act(async () => void fireEvent.click(toggle));
    await vi.waitFor(() => expect(shownToasts()).toEqual([["error", "Couldn't save", "permission denied"]]));
    expect(screen.queryByText(/aren't deployed yet/)).toBeNull();
  });
});

describe("the account card", () => {
  it("toasts a failed notes save without claiming success, and confirms the next good one", async () => {
    seed({ tables: { accounts: [{ id: "a1", owner_id: ME.id, name: "Northwind", notes: null, updated_at: "2026-01-01" }] } });
    await accounts.useAccountStore.getState().load(ME.id);
    const [account] = accounts.useAccountStore.getState().accounts;
    render(
      <MemoryRouter>
        <AccountDetail account={account} />
      </MemoryRouter>,
    );
    fireEvent.change(screen.getByPlaceholderText(/Notes the AI should treat/), { target: { value: "Renewal in March" } });

    standIn.db.failTable("accounts", { code: "42501", message: "row is locked", methods: ["PATCH"] });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save notes" })));
    await vi.waitFor(() => expect(shownToasts()).toEqual([["error", "Couldn't save notes", "row is locked"]]));

    standIn.db.failTable("accounts", null);
    toasts.useToastStore.getState().clear();
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save notes" })));
    await vi.waitFor(() => expect(shownToasts()).toEqual([["success", "Notes saved", undefined]]));
    expect(standIn.db.rows("accounts")[0].notes).toBe("Renewal in March");
  });

  it("starts afresh for another account even when both hold the same notes", async () => {
    seed({
      tables: {
        accounts: [
          { id: "a1", owner_id: ME.id, name: "Northwind", notes: null, updated_at: "2026-01-02" },
          { id: "a2", owner_id: ME.id, name: "Contoso", notes: null, updated_at: "2026-01-01" },
        ],
      },
    });
    await accounts.useAccountStore.getState().load(ME.id);
    const [northwind, contoso] = accounts.useAccountStore.getState().accounts;
    const card = (account: typeof northwind) => (
      <MemoryRouter>
        <AccountDetail account={account} />
      </MemoryRouter>
    );
    const { rerender } = render(card(northwind));
    fireEvent.change(screen.getByPlaceholderText(/Notes the AI should treat/), { target: { value: "Northwind renews in March" } });
    rerender(card(contoso));
    expect(screen.getByPlaceholderText(/Notes the AI should treat/)).toHaveProperty("value", "");
    expect(screen.getByRole("button", { name: "Save notes" })).toHaveProperty("disabled", true);
  });
});

describe("deleting people from the list", () => {
  function seedPeople() {
    seed({
      tables: {
        brain_entities: [
          { id: "p-ann", canonical_name: "Ann Lee", kind: "person", aliases: [], mention_count: 3 },
          { id: "p-ann-2", canonical_name: "Ann Lee", kind: "person", aliases: ["Annie"], mention_count: 1 },
          { id: "p-bob", canonical_name: "Bob Ray", kind: "person", aliases: [], mention_count: 2 },
        ],
      },
    });
    standIn.scriptProcedure("brain_delete_entities", { json: { deleted: 2, blocked: 0 } });
  }

  async function selectAnnAndAskToDelete() {
    render(
      <MemoryRouter>
        <EntityList kind="person" searchPlaceholder="Search people by name…" emptyTitle="No people yet" emptyHint="" />
      </MemoryRouter>,
    );
    await screen.findByText("2 people", undefined, { timeout: 10_000 });
    fireEvent.click(screen.getByRole("button", { name: /Select$/ }));
    fireEvent.click(screen.getByText("Ann Lee"));
    fireEvent.click(screen.getByRole("button", { name: /Delete 1$/ }));
    return screen.findByRole("dialog");
  }

  it("deletes every member of a grouped entry, so the others do not group again under its name", async () => {
    seedPeople();
    const dialog = await selectAnnAndAskToDelete();
    expect(dialog.textContent).toContain("Delete 1 person?");
    await act(async () => void fireEvent.click(within(dialog).getByRole("button", { name: "Delete 1" })));
    // One entry chosen, one entry in the toast, however many stored members stood behind it.
    await vi.waitFor(() => expect(shownToasts()).toEqual([["success", "Deleted 1 entry", undefined]]));
    const calls = standIn.procedures.calls.filter((call) => call.name === "brain_delete_entities");
    expect(calls.map((call) => call.body)).toEqual([{ p_entity_ids: ["p-ann", "p-ann-2"], p_block_emails: true }]);
  });

  it("lists the people left when a delete takes the list below the search box's threshold", async () => {
    const names = ["Ann Lee", "Anna Bell", "Bob Ray", "Cy Dunn", "Dee Fox", "Eve Gill"];
    seed({
      tables: {
        brain_entities: names.map((name, index) => ({
          id: `p-${index}`,
          canonical_name: name,
          kind: "person",
          aliases: [],
          mention_count: 10 - index,
        })),
      },
    });
    standIn.scriptProcedure("brain_delete_entities", (call) => {
      const ids = (call.body as { p_entity_ids: string[] }).p_entity_ids;
      const removed = standIn.db.delete("brain_entities", { kind: "service" }, (row) => ids.includes(row.id as string));
      return { json: { deleted: removed.length, blocked: 0 } };
    });
    render(
      <MemoryRouter>
        <EntityList kind="person" searchPlaceholder="Search people by name…" emptyTitle="No people yet" emptyHint="" />
      </MemoryRouter>,
    );
    fireEvent.change(await screen.findByPlaceholderText("Search people by name…", undefined, { timeout: 10_000 }), {
      target: { value: "ann" },
    });
    fireEvent.click(screen.getByRole("button", { name: /Select$/ }));
    fireEvent.click(screen.getByRole("button", { name: "Select all" }));
    fireEvent.click(screen.getByRole("button", { name: /Delete 2$/ }));
    const dialog = await screen.findByRole("dialog");
    await act(async () => void fireEvent.click(within(dialog).getByRole("button", { name: "Delete 2" })));
    await screen.findByText("4 people", undefined, { timeout: 10_000 });
    expect(screen.queryByPlaceholderText("Search people by name…")).toBeNull();
    expect(screen.queryByText(/No matches/)).toBeNull();
    for (const name of names.slice(2)) expect(screen.getByText(name)).toBeTruthy();
  });

  it("ticks the e-mail checkbox again each time the dialog opens", async () => {
    seedPeople();
    let dialog = await selectAnnAndAskToDelete();
    const checkbox = () => within(screen.getByRole("dialog")).getByRole("checkbox");
    fireEvent.click(checkbox());
    expect(checkbox().getAttribute("aria-checked")).toBe("false");
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await vi.waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: /Delete 1$/ }));
    dialog = await screen.findByRole("dialog");
    expect(checkbox().getAttribute("aria-checked")).toBe("true");
  });
});

describe("renaming on the entity page", () => {
  it("renames every member of a grouped entry, one at a time, so the entry stays one", async () => {
    seed({
      tables: {
        brain_entities: [
          { id: "p-ann", canonical_name: "Ann Lee", kind: "person", aliases: [], mention_count: 3 },
          { id: "p-ann-2", canonical_name: "ann lee", kind: "person", aliases: [], mention_count: 1 },
        ],
      },
    });
    standIn.scriptProcedure("brain_update_entity", (call) => {
      const { p_entity, p_name } = call.body as { p_entity: string; p_name: string };
      standIn.db.update("brain_entities", { kind: "service" }, (row) => row.id === p_entity, { canonical_name: p_name });
      return { json: null };
    });
    render(
      <MemoryRouter initialEntries={["/entity/p-ann-2"]}>
        <Routes>
          <Route path="/entity/:id" element={<EntityPage />} />
        </Routes>
      </MemoryRouter>,
    );
    await screen.findByRole("heading", { name: /Ann Lee/ }, { timeout: 10_000 });
    fireEvent.click(screen.getByRole("button", { name: /Edit/ }));
    expect(screen.getByRole("button", { name: "Remove alias ann lee" })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: " Ann Lee-Smith " } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save" })));
    await vi.waitFor(() => expect(shownToasts()).toEqual([["success", "Renamed", undefined]]));
    const calls = standIn.procedures.calls.filter((call) => call.name === "brain_update_entity");
    expect(calls.map((call) => call.body)).toEqual([
      { p_entity: "p-ann", p_name: "Ann Lee-Smith", p_remove_aliases: null },
      { p_entity: "p-ann-2", p_name: "Ann Lee-Smith", p_remove_aliases: null },
    ]);
    // After the reload the entry is still one, under the new name, with no old name left as an alias.
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: "Remove alias ann lee" })).toBeNull());
    expect(standIn.db.rows("brain_entities").map((row) => row.canonical_name)).toEqual(["Ann Lee-Smith", "Ann Lee-Smith"]);
  });
});

describe("insights", () => {
  it("keeps the insights it shows when listing them again after a refresh fails", async () => {
    seed({
      tables: {
        brain_insights: [
          { id: "i1", account_id: null, subject: "personal", kind: "follow_up", title: "Send Dan the deck", body: "", severity: "low", status: "new", created_at: "2026-03-01T09:00:00Z" },
        ],
      },
      foreignKeys: { brain_insights: { account_id: "accounts.id" } },
    });
    standIn.scriptFunction("brain-synthesize", { json: { insights_created: 0 } });
    render(
      <MemoryRouter>
        <InsightsPage />
      </MemoryRouter>,
    );
    await screen.findByText("Send Dan the deck", undefined, { timeout: 10_000 });
    standIn.db.failTable("brain_insights", { code: "57014", message: "statement timeout", methods: ["GET"] });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Check for new insights" })));
    await vi.waitFor(() => expect(shownToasts()).toEqual([["error", "statement timeout", undefined]]));
    await vi.waitFor(() => expect(screen.getByRole("button", { name: "Check for new insights" })).toHaveProperty("disabled", false));
    expect(screen.getByText("Send Dan the deck")).toBeTruthy();
    expect(screen.queryByText("No insights yet")).toBeNull();
  });
  const insight = (id: string, title: string) => ({
    id,
    account_id: null,
    subject: "personal",
    kind: "follow_up",
    title,
    body: "",
    severity: "low",
    status: "new",
    created_at: "2026-03-01T09:00:00Z",
  });
  const renderInsights = () =>
    render(
      <MemoryRouter>
        <InsightsPage />
      </MemoryRouter>,
    );

  it("shows a failed read of the insights its preparing made as a failure, not as none", async () => {
    seed({ tables: { brain_insights: [] }, foreignKeys: { brain_insights: { account_id: "accounts.id" } } });
    standIn.scriptFunction("brain-synthesize", () => {
      standIn.db.insert("brain_insights", { kind: "service" }, [insight("i1", "Send Dan the deck")]);
      standIn.db.failTable("brain_insights", { code: "57014", message: "statement timeout", methods: ["GET"] });
      return { json: { insights_created: 1 } };
    });
    renderInsights();
    const failure = await screen.findByRole("alert", {}, { timeout: 10_000 });
    expect(failure.textContent).toContain("Couldn't load insights");
    expect(screen.queryByText("No insights yet")).toBeNull();
    standIn.db.failTable("brain_insights", null);
    standIn.scriptFunction("brain-synthesize", { json: { insights_created: 0 } });
    await act(async () => void fireEvent.click(within(failure).getByRole("button", { name: "Try again" })));
    await screen.findByText("Send Dan the deck", undefined, { timeout: 10_000 });
  });

  it("brings back only the insight whose change failed, not one changed after it", async () => {
    seed({
      tables: { brain_insights: [insight("i1", "Send Dan the deck"), insight("i2", "Call Ann back")] },
      foreignKeys: { brain_insights: { account_id: "accounts.id" } },
    });
    standIn.scriptFunction("brain-synthesize", { json: { insights_created: 0 } });
    renderInsights();
    await screen.findByText("Call Ann back", undefined, { timeout: 10_000 });
    standIn.db.failTable("brain_insights", { code: "57014", message: "statement timeout", methods: ["PATCH"], times: 1 });
    const dismiss = (title: string) =>
      within(screen.getByText(title).closest<HTMLElement>('[data-testid="insight-card"]')!).getByRole("button", { name: "Dismiss" });
    await act(async () => {
      fireEvent.click(dismiss("Send Dan the deck"));
      fireEvent.click(dismiss("Call Ann back"));
    });
    await vi.waitFor(() => expect(shownToasts()).toEqual([["error", "Couldn't update insight", undefined]]));
    await vi.waitFor(() => expect(standIn.db.rows("brain_insights").map((row) => row.status)).toEqual(["new", "dismissed"]));
    expect(screen.getByText("Send Dan the deck")).toBeTruthy();
    expect(screen.queryByText("Call Ann back")).toBeNull();
  });
});

describe("confirmed facts about the user", () => {
  it("disables removing a fact while the removal is written", async () => {
    seed({ tables: { profiles: [{ id: ME.id, email: ME.email, profile_facts: { role: "Head of sales" } }] } });
    await auth.useAuthStore.getState().refreshProfile();
    render(
      <MemoryRouter>
        <ProfileContextView />
      </MemoryRouter>,
    );
    const remove = await screen.findByRole("button", { name: "Remove (also stops re-suggestion)" });

    // Hold the profile write until the test lets it go.
    const realFetch = globalThis.fetch;
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    const spy = vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (url.includes("/rest/v1/profiles") && init?.method === "PATCH") await held;
      return realFetch(input, init);
    });
    try {
      fireEvent.click(remove);
      await vi.waitFor(() => expect(remove).toHaveProperty("disabled", true));
      release();
      await vi.waitFor(() => expect(screen.queryByText("Head of sales")).toBeNull());
      const [stored] = standIn.db.rows("profiles");
      expect(stored.profile_facts).toEqual({});
    } finally {
      release();
      spy.mockRestore();
    }
  });
});

describe("reviewing suggested facts", () => {
  const suggestion = (id: string, key: string, value: string) => ({
    id,
    key,
    value,
    source_meeting_id: null,
    source_doc_id: null,
    created_at: "2026-03-02T10:00:00Z",
  });

  /** Holds every write of the profile until `release`; counts the reads and writes sent. */
  function holdProfileWrites() {
    const realFetch = globalThis.fetch;
    const sent: string[] = [];
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    const spy = vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (url.includes("/rest/v1/profiles")) {
        sent.push(init?.method ?? "GET");
        if (init?.method === "PATCH") await held;
      }
      return realFetch(input, init);
    });
    return { sent, release: () => release(), restore: () => (release(), spy.mockRestore()) };
  }

  async function showReview() {
    seed({
      tables: {
        profiles: [
          { id: ME.id, email: ME.email, profile_facts: {}, profile_facts_pending: [suggestion("s1", "role", "VP"), suggestion("s2", "city", "Oslo")] },
        ],
      },
    });
    await auth.useAuthStore.getState().refreshProfile();
    render(
      <MemoryRouter>
        <ProfileContextReviewPage />
      </MemoryRouter>,
    );
    await screen.findByText("2 suggestions to review");
    return screen.getAllByTestId("suggestion");
  }

  it("takes no other change while a keep is written, not even Enter in an open editor", async () => {
    const [first, second] = await showReview();
    fireEvent.click(within(second).getByRole("button", { name: /Edit/ }));
    const editor = within(second).getByLabelText("Value of city");
    const writes = holdProfileWrites();
    try {
      fireEvent.click(within(first).getByRole("button", { name: /Keep/ }));
      await vi.waitFor(() => expect(writes.sent).toContain("PATCH"));
      expect(screen.getByRole("button", { name: "Dismiss all" })).toHaveProperty("disabled", true);
      expect(within(second).getByRole("button", { name: /Save & keep/ })).toHaveProperty("disabled", true);
      fireEvent.change(editor, { target: { value: "Bergen" } });
      fireEvent.keyDown(editor, { key: "Enter" });
      writes.release();
      await screen.findByText("1 suggestion to review");
      expect(writes.sent.filter((method) => method === "PATCH")).toHaveLength(1);
      const [stored] = standIn.db.rows("profiles");
      expect(stored.profile_facts).toEqual({ role: "VP" });
      expect((stored.profile_facts_pending as Array<{ id: string }>).map((fact) => fact.id)).toEqual(["s2"]);
    } finally {
      writes.restore();
    }
  });

  it("locks every suggestion's buttons while Dismiss all is written", async () => {
    const cards = await showReview();
    const writes = holdProfileWrites();
    try {
      fireEvent.click(screen.getByRole("button", { name: "Dismiss all" }));
      await vi.waitFor(() => expect(writes.sent).toContain("PATCH"));
      for (const card of cards) {
        for (const name of [/Keep/, /Edit/, /Drop/]) expect(within(card).getByRole("button", { name })).toHaveProperty("disabled", true);
      }
      writes.release();
      await screen.findByText("Nothing to review");
    } finally {
      writes.restore();
    }
  });
});

describe("the account tag of a meeting", () => {
  it("shows a meeting tagged with an account outside the list as tagged, with Change and Remove", async () => {
    seed({ tables: { accounts: [{ id: "a-here", owner_id: ME.id, name: "Northwind", updated_at: "2026-03-01T00:00:00Z" }] } });
    accounts.useAccountStore.getState().clear();
    const onChange = vi.fn();
    render(<AccountTagPicker accountId="a-elsewhere" onChange={onChange} />);
    await screen.findByText("Another account", undefined, { timeout: 10_000 });
    expect(screen.queryByText(/Add account context/)).toBeNull();
    expect(screen.getByRole("button", { name: "Change" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove account" }));
    expect(onChange).toHaveBeenCalledWith(null);
  });
});
